#pragma once
// Decoding of a command's JSON arguments, with the shell's argument error for a missing key or a
// value of the wrong JSON type.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrin::personal_ai {

/// The shell's argument error: "invalid args `<key>` for command `<command>`: <reason>".
class ArgumentError : public std::runtime_error {
 public:
  ArgumentError(std::string_view command, std::string_view key, std::string_view reason);
};

/// A required text argument.
std::string text_argument(const nlohmann::json& args, std::string_view command, std::string_view key);

/// An optional text argument: null or a missing key decode as nothing.
std::optional<std::string> optional_text_argument(const nlohmann::json& args, std::string_view command,
                                                  std::string_view key);

/// A required object whose values are all texts.
std::map<std::string, std::string> text_map_argument(const nlohmann::json& args, std::string_view command,
                                                     std::string_view key);

}  // namespace tavrin::personal_ai
