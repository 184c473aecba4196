/*
 * Supplies the message text for the platform's numeric codes and pairs the two into a
 * `PlatformError`. Scripted outcomes given only a code and failed signature checks get their text
 * here, whereas callers with a more specific message build the error themselves.
 */
#include "platform/localauth/platform_error.h"

namespace tavrin::platform::localauth {

std::string describe(std::int64_t code) {
  // Codes from both namespaces share this switch, so their values must stay distinct: two equal
  // case labels do not compile.
  switch (code) {
    case codes::authentication_failed: return "Authentication failed.";
    case codes::user_cancel: return "Authentication was canceled by the user.";
    case codes::user_fallback: return "The user chose to enter a password instead.";
    case codes::system_cancel: return "Authentication was canceled by the system.";
    case codes::passcode_not_set: return "No login password is set on this computer.";
    case codes::biometry_not_available: return "No biometry sensor is available on this device.";
    case codes::biometry_not_enrolled: return "No fingers are enrolled with Touch ID.";
    case codes::biometry_lockout: return "Touch ID is locked after too many failed attempts.";
    case codes::app_cancel: return "Authentication was canceled by the application.";
    case codes::invalid_context: return "The authentication context is invalid.";
    case codes::companion_not_available: return "No companion device is available.";
    case codes::not_interactive: return "Authentication needs the user, but interaction is not allowed.";
    case security_codes::io: return "The right store could not be read or written.";
    case security_codes::param: return "One or more parameters passed to the operation were not valid.";
    case security_codes::item_not_found: return "The specified item could not be found.";
    case security_codes::duplicate_item: return "The specified item already exists.";
    case security_codes::not_available: return "Secure storage is not available.";
    case security_codes::decode: return "The data could not be decoded.";
    case security_codes::verify_failed: return "The signature is not valid.";
    // Named codes without a case of their own also end here: `biometry_not_paired` gives "Local
    // authentication failed with code -12." The number in the text keeps such errors
    // distinguishable.
    default: return "Local authentication failed with code " + std::to_string(code) + ".";
  }
}

// Accepts any code, since `describe` has a text for each value.
PlatformError platform_error(std::int64_t code) { return PlatformError{code, describe(code)}; }

}  // namespace tavrin::platform::localauth
