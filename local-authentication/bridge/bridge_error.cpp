/*
 * Turns failures into what C callers receive: the fail functions throw a BridgeFailure, guarded
 * catches it at the exported boundary, and copy_to_c_string moves its message into malloc'ed
 * memory.
 */
#include "local-authentication/bridge/bridge_error.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace tavrin::la_bridge {

void fail(LABridgeError error, std::string message) {
  throw BridgeFailure(static_cast<std::int32_t>(error), std::move(message));
}

std::int32_t status_of_platform_code(std::int64_t code) {
  // 2147483648 is one past the upper bound and would wrap to a negative status, so it becomes
  // unknown; -4 passes unchanged.
  if (code == 0 || code < std::numeric_limits<std::int32_t>::min() || code > std::numeric_limits<std::int32_t>::max())
    return static_cast<std::int32_t>(LABridgeError::unknown);
  return static_cast<std::int32_t>(code);
}

void fail_with_platform_error(const platform::localauth::PlatformError& error) {
  throw BridgeFailure(status_of_platform_code(error.code), error.message);
}

char* copy_to_c_string(std::string_view text) noexcept {
  // The extra byte holds the terminator, so empty text still gets a real one-byte string.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace tavrin::la_bridge
