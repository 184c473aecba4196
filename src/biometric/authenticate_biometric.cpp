#include "biometric/authenticate_biometric.h"

#include <iostream>

#include "local-authentication/wrapper/LAContext.h"

namespace tavrin::biometric {
namespace {

using local_authentication::LAContext;
using local_authentication::LAError;
using local_authentication::LAPolicy;

// The reason for an evaluation error, by its code. A cancelled prompt is always "cancelled".
std::string reason_for(std::int32_t code) {
  switch (code) {
    case -1: return "failed";
    case -2:
    case -3:
    case -4:
    case -9: return "cancelled";
    case -5: return "passcode-not-set";
    case -6: return "missing-hardware";
    case -7: return "not-enrolled";
    case -8: return "lockout";
    case -1004: return "not-interactive";
    case -12:
    case -13: return "disconnected";
    default: return "not-available";  // -10, -11, -14, the bridge's own codes and anything else
  }
}

}  // namespace

BiometricAuthenticationResult authenticate_with_biometrics(const std::string& localized_reason,
                                                           const std::string& cancel_label) {
  std::optional<LAContext> context;
  try {
    context.emplace(LAContext::create());
  } catch (const LAError&) {
    return {false, "not-available"};
  }
  try {
    context->set_localized_cancel_title(cancel_label);
  } catch (const LAError&) {
    // The prompt goes on with the default title.
  }
  try {
    if (context->evaluate_policy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics, localized_reason))
      return {true, std::nullopt};
    return {false, "failed"};
  } catch (const LAError& error) {
    std::cerr << ("Touch ID authentication: " + error.text() + "\n") << std::flush;
    return {false, reason_for(error.code())};
  }
}

nlohmann::ordered_json to_json(const BiometricAuthenticationResult& result) {
  nlohmann::ordered_json json;
  json["success"] = result.success;
  json["reason"] = result.reason ? nlohmann::ordered_json(*result.reason) : nullptr;
  return json;
}

}  // namespace tavrin::biometric
