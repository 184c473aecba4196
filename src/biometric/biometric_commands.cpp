/*
 * Connects JSON commands to the Touch ID functions: arguments are decoded, the blocking call runs,
 * and its record becomes the JSON answer. The window label is ignored by both commands.
 */
#include "biometric/biometric_commands.h"

#include "biometric/authenticate_biometric.h"
#include "biometric/biometric_availability.h"

namespace tavrin::biometric {
namespace {

// seam: the shell's own argument decoding and its error text replace this once the dispatcher lands.
std::string string_argument(const nlohmann::json& args, const char* command, const char* name) {
  // Arguments that are not an object, such as null or an array, are reported as a missing key.
  if (!args.is_object() || !args.contains(name))
    throw ArgumentError(std::string(command) + ": missing argument `" + name + "`");
  const nlohmann::json& value = args.at(name);
  if (!value.is_string()) throw ArgumentError(std::string(command) + ": argument `" + name + "` must be a string");
  return value.get<std::string>();
}

}  // namespace

nlohmann::ordered_json biometric_availability(const std::string&, const nlohmann::json&) {
  return to_json(check_biometric_availability());
}

nlohmann::ordered_json authenticate_biometric(const std::string&, const nlohmann::json& args) {
  const std::string reason = string_argument(args, "authenticate_biometric", "localizedReason");
  // Both strings are decoded before the prompt opens; when both are missing, the error names
  // localizedReason.
  const std::string cancel_label = string_argument(args, "authenticate_biometric", "cancelLabel");
  return to_json(authenticate_with_biometrics(reason, cancel_label));
}

}  // namespace tavrin::biometric
