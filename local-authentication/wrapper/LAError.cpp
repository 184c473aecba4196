/*
 * Turns a numeric code and a message into a typed error. The code is looked up in one table
 * covering both bridge statuses and platform codes, and the constructor then builds the printable
 * text once, from the stored message and code.
 */
#include "local-authentication/wrapper/LAError.h"

#include <array>
#include <utility>

#include "local-authentication/bridge/local_authentication.h"
#include "platform/localauth/platform_error.h"

namespace tavrin::local_authentication {
namespace {

using Variant = LAError::Variant;

struct FixedCode {
  Variant variant;
  std::int32_t code;
};

namespace codes = platform::localauth::codes;

// The size must match the number of rows: an extra row does not compile, while a missing one
// leaves a zero-filled entry that would match code 0.
constexpr std::array<FixedCode, 18> kFixedCodes{{
    {Variant::InvalidArgument, LA_STATUS_INVALID_ARGUMENT},
    {Variant::TimedOut, LA_STATUS_TIMED_OUT},
    {Variant::BridgeFailed, LA_STATUS_BRIDGE_FAILED},
    {Variant::AuthenticationFailed, codes::authentication_failed},
    {Variant::UserCancel, codes::user_cancel},
    {Variant::UserFallback, codes::user_fallback},
    {Variant::SystemCancel, codes::system_cancel},
    {Variant::PasscodeNotSet, codes::passcode_not_set},
    {Variant::BiometryNotAvailable, codes::biometry_not_available},
    {Variant::BiometryNotEnrolled, codes::biometry_not_enrolled},
    {Variant::BiometryLockout, codes::biometry_lockout},
    {Variant::AppCancel, codes::app_cancel},
    {Variant::InvalidContext, codes::invalid_context},
    {Variant::NotInteractive, codes::not_interactive},
    {Variant::CompanionNotAvailable, codes::companion_not_available},
    {Variant::BiometryNotPaired, codes::biometry_not_paired},
    {Variant::BiometryDisconnected, codes::biometry_disconnected},
    {Variant::InvalidDimensions, codes::invalid_dimensions},
}};

}  // namespace

// The text reads the members, not the parameter, which has been moved from by then. Code -2 with
// message "m" gives "m (code -2)".
LAError::LAError(Variant variant, std::int32_t code, std::string message)
    : variant_(variant),
      code_(code),
      message_(std::move(message)),
      text_(message_ + " (code " + std::to_string(code_) + ")") {}

// The first exact match wins. A code without a row, such as -15, becomes Other but keeps its
// number and message.
LAError LAError::from_code(std::int32_t code, std::string message) {
  for (const FixedCode& f : kFixedCodes)
    if (f.code == code) return LAError(f.variant, code, std::move(message));
  return LAError(Variant::Other, code, std::move(message));
}

}  // namespace tavrin::local_authentication
