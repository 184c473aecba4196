/*
 * Screens policy and biometry numbers at the boundary: an unsupported policy ends in an error,
 * while an unknown biometry value becomes 0.
 */
#include "local-authentication/bridge/policy.h"

#include <string>

#include "local-authentication/bridge/bridge_error.h"

namespace tavrin::la_bridge {

std::int64_t platform_policy(std::int32_t value) {
  switch (value) {
    case 1:
    case 2:
    case 3:  // companion; the platform's older watch name has the same value
    case 4:
      return value;
    case 5:
      fail(LABridgeError::bridgeFailed, "wrist-detection authentication is not available on macOS");
    default:
      fail(LABridgeError::invalidArgument, "unsupported policy value: " + std::to_string(value));
  }
}

std::int32_t reported_biometry_type(std::int64_t raw, int system_major) {
  // Compared at 64 bits before narrowing, so 4294967297 gives 0 instead of being cut down to 1.
  if (raw == 0 || raw == 1 || raw == 2) return static_cast<std::int32_t>(raw);
  // Raw 4 gives 0 on system 13 and 4 on system 14.
  if (raw == 4 && system_major >= 14) return 4;
  return 0;
}

}  // namespace tavrin::la_bridge
