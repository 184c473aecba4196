#pragma once
// Whether a Touch ID prompt can be offered, and why not.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrin::biometric {

/// The answer of `biometric_availability`: `kinds` is empty or exactly {"fingerprint"}; `reason` is
/// absent when available, else one of the reason values the page turns into messages.
struct BiometricAvailability {
  bool available = false;
  std::vector<std::string> kinds;
  std::optional<std::string> reason;
};

/// Asks a fresh context whether Touch ID can be evaluated now. A refusal is logged to standard
/// error as "Touch ID availability: <error>" and mapped to its reason. Blocks briefly; meant for
/// the blocking pool.
BiometricAvailability check_biometric_availability();

/// The record as the command answers it, keys in the order available, kinds, reason.
nlohmann::ordered_json to_json(const BiometricAvailability& availability);

}  // namespace tavrin::biometric
