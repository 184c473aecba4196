/*
 * Sorts local authentication errors into cancels and reason strings. Callers test is_cancel first,
 * since reason_for has no case for a cancel and would let it fall to the default.
 */
#include "biometric/error_reason.h"

namespace tavrin::biometric {

using Variant = local_authentication::LAError::Variant;

bool is_cancel(Variant v) {
  return v == Variant::UserCancel || v == Variant::UserFallback || v == Variant::SystemCancel ||
         v == Variant::AppCancel;
}

std::string reason_for(Variant variant) {
  switch (variant) {
    case Variant::AuthenticationFailed: return "failed";
    case Variant::PasscodeNotSet: return "passcode-not-set";
    case Variant::BiometryNotAvailable: return "missing-hardware";
    case Variant::BiometryNotEnrolled: return "not-enrolled";
    case Variant::BiometryLockout: return "lockout";
    case Variant::NotInteractive: return "not-interactive";
    case Variant::BiometryNotPaired:
    case Variant::BiometryDisconnected: return "disconnected";
    // Also takes variants added later, so a new error still gets a valid reason.
    default: return "not-available";
  }
}

}  // namespace tavrin::biometric
