/*
 * Runs one Touch ID prompt on a context of its own and turns each way it can end into a success
 * flag and a reason. Creating the context, setting the cancel title and evaluating the policy each
 * have their own catch, because the same error type ends the call at the first and last step but
 * is ignored at the middle one.
 */
#include "biometric/authenticate_biometric.h"

#include <iostream>

#include "biometric/error_reason.h"
#include "local-authentication/wrapper/LAContext.h"

namespace tavrin::biometric {
namespace {

using local_authentication::LAContext;
using local_authentication::LAError;
using local_authentication::LAPolicy;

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
    // A plain false carries no error, so nothing is logged.
    return {false, "failed"};
  } catch (const LAError& error) {
    std::cerr << ("Touch ID authentication: " + error.text() + "\n") << std::flush;
    // Tested before reason_for, which has no case for cancels and would answer "not-available".
    if (is_cancel(error.variant())) return {false, "cancelled"};
    return {false, reason_for(error.variant())};
  }
}

nlohmann::ordered_json to_json(const BiometricAuthenticationResult& result) {
  nlohmann::ordered_json json;
  json["success"] = result.success;
  json["reason"] = result.reason ? nlohmann::ordered_json(*result.reason) : nullptr;
  return json;
}

}  // namespace tavrin::biometric
