/*
 * Reads typed values out of a command's JSON arguments and throws ArgumentError when one does not
 * fit. The required readers fetch the value through one shared lookup and then check its type,
 * while the optional reader does its own lookup so that absence is no error.
 */
#include "src/personal_ai/arguments.h"

namespace tavrin::personal_ai {
namespace {

std::string joined(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

// The returned reference points into args and is valid only as long as args is. Arguments that are
// not an object are treated as if the key were missing.
const nlohmann::json& required(const nlohmann::json& args, std::string_view command, std::string_view key) {
  if (args.is_object()) {
    auto found = args.find(key);
    if (found != args.end()) return *found;
  }
  std::string reason = "command ";
  reason.append(command).append(" missing required key ").append(key);
  throw ArgumentError(command, key, reason);
}

// Names only the JSON type of the value, so its content stays out of the message: a number gives
// "invalid type: number, expected a string".
[[noreturn]] void wrong_type(std::string_view command, std::string_view key, const nlohmann::json& value,
                             std::string_view expected) {
  std::string reason = "invalid type: ";
  reason.append(value.type_name()).append(", expected ").append(expected);
  throw ArgumentError(command, key, reason);
}

}  // namespace

ArgumentError::ArgumentError(std::string_view command, std::string_view key, std::string_view reason)
    : std::runtime_error(joined(command, key, reason)) {}

std::string text_argument(const nlohmann::json& args, std::string_view command, std::string_view key) {
  // An explicit null is found by the lookup and so fails as a wrong type, not as a missing key.
  const auto& value = required(args, command, key);
  if (!value.is_string()) wrong_type(command, key, value, "a string");
  return value.get<std::string>();
}

std::optional<std::string> optional_text_argument(const nlohmann::json& args, std::string_view command,
                                                  std::string_view key) {
  // The order matters: at() throws if args is not an object or lacks the key, so both are ruled
  // out before it is called.
  if (!args.is_object() || !args.contains(key) || args.at(key).is_null()) return std::nullopt;
  const auto& value = args.at(key);
  if (!value.is_string()) wrong_type(command, key, value, "a string or null");
  return value.get<std::string>();
}

std::map<std::string, std::string> text_map_argument(const nlohmann::json& args, std::string_view command,
                                                     std::string_view key) {
  const auto& value = required(args, command, key);
  if (!value.is_object()) wrong_type(command, key, value, "a map of strings");
  std::map<std::string, std::string> map;
  for (const auto& [name, entry] : value.items()) {
    // The error carries the key of the whole map, not the name of the entry at fault.
    if (!entry.is_string()) wrong_type(command, key, entry, "a string");
    map.emplace(name, entry.get<std::string>());
  }
  return map;
}

}  // namespace tavrin::personal_ai
