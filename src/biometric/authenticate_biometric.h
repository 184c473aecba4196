#pragma once
// The Touch ID prompt and its outcome.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tavrin::biometric {

/// The answer of `authenticate_biometric`: `reason` is absent on success, else a reason value.
struct BiometricAuthenticationResult {
  bool success = false;
  std::optional<std::string> reason;
};

/// Prompts for Touch ID on a fresh context with `localized_reason` and the cancel button titled
/// `cancel_label` (a title the platform refuses leaves the default). Failures are logged to standard
/// error as "Touch ID authentication: <error>" and mapped to their reason; nothing is thrown. Blocks
/// up to the bridge's wait; meant for the blocking pool.
BiometricAuthenticationResult authenticate_with_biometrics(const std::string& localized_reason,
                                                           const std::string& cancel_label);

/// The record as the command answers it, keys in the order success, reason.
nlohmann::ordered_json to_json(const BiometricAuthenticationResult& result);

}  // namespace tavrin::biometric
