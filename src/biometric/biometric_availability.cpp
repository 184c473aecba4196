/*
 * Finds out whether a Touch ID prompt can be offered by creating a context and running the
 * biometric preflight on it. A thrown error is logged before it is mapped, even when the final
 * answer is that Touch ID is available. That happens for a cancel, where the sensor type read from
 * the same context decides.
 */
#include "biometric/biometric_availability.h"

#include <iostream>

#include "biometric/error_reason.h"
#include "local-authentication/wrapper/LAContext.h"

namespace tavrin::biometric {
namespace {

using local_authentication::LABiometryType;
using local_authentication::LAContext;
using local_authentication::LAError;
using local_authentication::LAPolicy;

const std::vector<std::string> kFingerprint{"fingerprint"};

// A cancel during the preflight says nothing about the sensor: on a Touch ID computer a prompt can
// still be offered.
bool reports_touch_id(const LAContext& context) {
  try {
    return context.biometry_type().kind == LABiometryType::Kind::TouchID;
  } catch (const LAError&) {
    // A type that can't be read counts as no Touch ID, so the cancel is then reported as
    // "cancelled".
    return false;
  }
}

}  // namespace

BiometricAvailability check_biometric_availability() {
  std::optional<LAContext> context;
  try {
    context.emplace(LAContext::create());
  } catch (const LAError&) {
    // Kinds stays empty here, which tells this answer from a "missing-hardware" error of the
    // preflight.
    return {false, {}, "missing-hardware"};
  }
  try {
    if (context->can_evaluate_policy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics))
      return {true, kFingerprint, std::nullopt};
    return {false, {}, "not-available"};
  } catch (const LAError& error) {
    std::cerr << ("Touch ID availability: " + error.text() + "\n") << std::flush;
    if (is_cancel(error.variant())) {
      if (reports_touch_id(*context)) return {true, kFingerprint, std::nullopt};
      return {false, kFingerprint, "cancelled"};
    }
    return {false, kFingerprint, reason_for(error.variant())};
  }
}

nlohmann::ordered_json to_json(const BiometricAvailability& availability) {
  nlohmann::ordered_json json;
  json["available"] = availability.available;
  json["kinds"] = availability.kinds;
  json["reason"] = availability.reason ? nlohmann::ordered_json(*availability.reason) : nullptr;
  return json;
}

}  // namespace tavrin::biometric
