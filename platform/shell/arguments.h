#pragma once
// Decoding of command arguments. Failures throw CommandError with the command layer's text:
// "invalid args `<key>` for command `<command>`: " + reason.

#include "invocation.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::shell {

/// A required text argument.
std::string text_arg(const Invocation& call, std::string_view key);
/// A required boolean argument.
bool boolean_arg(const Invocation& call, std::string_view key);
/// An optional text: null or a missing key decode as absent.
std::optional<std::string> optional_text_arg(const Invocation& call, std::string_view key);
/// A required object whose values are all texts.
std::map<std::string, std::string> text_map_arg(const Invocation& call, std::string_view key);
/// A required argument of any JSON value.
nlohmann::json json_arg(const Invocation& call, std::string_view key);
/// A required channel, sent by the page as the text "__CHANNEL__:<id>".
ChannelSender channel_arg(const Invocation& call, std::string_view key);

/// Describes a JSON value the way decoding errors name it, e.g. "integer `5`" or "string \"x\"".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace tavrin::shell
