#pragma once
// The command bodies of `biometric_availability` and `authenticate_biometric`.

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace tavrin::biometric {

/// A call whose arguments are missing or of the wrong type; its text is the command's error.
class ArgumentError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

/// `biometric_availability`: no arguments; any window. Blocks; run it on the blocking pool.
nlohmann::ordered_json biometric_availability(const std::string& window_label, const nlohmann::json& args);

/// `authenticate_biometric`: `localizedReason` and `cancelLabel`, both strings, else `ArgumentError`
/// before any prompt; any window. Blocks up to the bridge's wait; run it on the blocking pool.
nlohmann::ordered_json authenticate_biometric(const std::string& window_label, const nlohmann::json& args);

}  // namespace tavrin::biometric
