/*
 * Turns the JSON arguments of a command call into C++ values, or throws a CommandError naming the
 * key, the command and the reason. The readers look the key up first and then check its JSON type
 * with no conversion, so the text "true" is not accepted as a boolean. Lookups hand out pointers
 * and references into call.args, which must stay alive and unchanged while they are used.
 */
#include "arguments.h"

#include <charconv>

namespace tavrin::shell {
namespace {

[[noreturn]] void fail(const Invocation& call, std::string_view key, const std::string& reason) {
  throw CommandError("invalid args `" + std::string(key) + "` for command `" + call.command + "`: " +
                     reason);
}

// With 5 under `path` for command `open`, the whole text reads: invalid args `path` for command
// `open`: invalid type: integer `5`, expected a string.
[[noreturn]] void wrong_type(const Invocation& call, std::string_view key, const nlohmann::json& value,
                             std::string_view expected) {
  fail(call, key, "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected));
}

// Arguments that are not an object count as having no keys. A key set to null is still found, so
// callers decide what null means.
const nlohmann::json* find(const Invocation& call, std::string_view key) {
  if (!call.args.is_object()) return nullptr;
  auto it = call.args.find(key);
  return it == call.args.end() ? nullptr : &*it;
}

const nlohmann::json& required(const Invocation& call, std::string_view key) {
  const auto* value = find(call, key);
  if (!value) fail(call, key, "command " + call.command + " missing required key " + std::string(key));
  return *value;
}

std::string dump(const nlohmann::json& value) {
  // Invalid UTF-8 is replaced rather than thrown on, so a badly encoded value cannot hide the
  // error being reported.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + dump(value) + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + dump(value) + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + dump(value) + "`";
    case nlohmann::json::value_t::string: return "string " + dump(value);
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::string text_arg(const Invocation& call, std::string_view key) {
  const auto& value = required(call, key);
  if (!value.is_string()) wrong_type(call, key, value, "a string");
  return value.get<std::string>();
}

bool boolean_arg(const Invocation& call, std::string_view key) {
  const auto& value = required(call, key);
  if (!value.is_boolean()) wrong_type(call, key, value, "a boolean");
  return value.get<bool>();
}

std::optional<std::string> optional_text_arg(const Invocation& call, std::string_view key) {
  const auto* value = find(call, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) wrong_type(call, key, *value, "a string");
  return value->get<std::string>();
}

std::map<std::string, std::string> text_map_arg(const Invocation& call, std::string_view key) {
  const auto& value = required(call, key);
  if (!value.is_object()) wrong_type(call, key, value, "a map");
  std::map<std::string, std::string> result;
  for (const auto& [name, item] : value.items()) {
    // The error names the argument's key, not the entry's: {"a": 1} under `env` is reported as
    // `env` with integer `1`. An empty object gives an empty map.
    if (!item.is_string()) wrong_type(call, key, item, "a string");
    result.emplace(name, item.get<std::string>());
  }
  return result;
}

// Only presence is checked, so an explicit null is returned as a value.
nlohmann::json json_arg(const Invocation& call, std::string_view key) { return required(call, key); }

ChannelSender channel_arg(const Invocation& call, std::string_view key) {
  static constexpr std::string_view prefix = "__CHANNEL__:";
  const auto& value = required(call, key);
  if (!value.is_string()) wrong_type(call, key, value, "a channel");
  const auto& text = value.get_ref<const std::string&>();
  std::uint64_t id = 0;
  const char* digits = text.data() + prefix.size();
  const char* end = text.data() + text.size();
  // "__CHANNEL__:7" gives id 7, while "__CHANNEL__:" has no digits and "__CHANNEL__:7x" stops the
  // parse before the end, so both are refused.
  if (!text.starts_with(prefix) || digits == end || std::from_chars(digits, end, id).ptr != end) {
    fail(call, key, "invalid value: " + describe_json_value(value) + ", expected a channel");
  }
  if (!call.open_channel) fail(call, key, "channels are not available for this call");
  return call.open_channel(id);
}

}  // namespace tavrin::shell
