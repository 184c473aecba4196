/*
 * Checks how command arguments are decoded from JSON, both the exact error texts and the values
 * read from good input. Both tests wrap their JSON with call_with; the failure table also runs
 * each decoder through error_of, which turns a CommandError into text to compare.
 */
#include "shell/arguments.h"

#include <gtest/gtest.h>

namespace tavrin::shell {
namespace {

// The command name is fixed because the expected messages quote it.
Invocation call_with(nlohmann::json args) {
  Invocation call;
  call.command = "personal_ai_request";
  call.args = std::move(args);
  return call;
}

// Returns a marker when nothing is thrown, so a missing error shows up as a text mismatch.
// Exceptions other than CommandError pass through and fail the test.
std::string error_of(const std::function<void()>& decode) {
  try {
    decode();
  } catch (const CommandError& error) {
    return error.what();
  }
  return "<no error>";
}

TEST(Arguments, FailuresNameTheKeyAndTheCommand) {
  struct Case {
    nlohmann::json args;
    std::function<void(const Invocation&)> decode;
    std::string expected;
  };
  // A null for a required text is reported as a wrong type, not as a missing key. In a map the bad
  // element is named rather than the map, so {"a": 1.5} reports the floating point 1.5. A channel
  // string without a number is an invalid value, while a plain 7 is an invalid type.
  const std::vector<Case> cases = {
      {nlohmann::json::object(), [](auto& c) { text_arg(c, "id"); },
       "invalid args `id` for command `personal_ai_request`: command personal_ai_request missing required key id"},
      {{{"id", 5}}, [](auto& c) { text_arg(c, "id"); },
       "invalid args `id` for command `personal_ai_request`: invalid type: integer `5`, expected a string"},
      {{{"id", nullptr}}, [](auto& c) { text_arg(c, "id"); },
       "invalid args `id` for command `personal_ai_request`: invalid type: null, expected a string"},
      {{{"enabled", "yes"}}, [](auto& c) { boolean_arg(c, "enabled"); },
       "invalid args `enabled` for command `personal_ai_request`: invalid type: string \"yes\", expected a boolean"},
      {{{"headers", {{"a", 1.5}}}}, [](auto& c) { text_map_arg(c, "headers"); },
       "invalid args `headers` for command `personal_ai_request`: invalid type: floating point `1.5`, expected a string"},
      {{{"headers", nlohmann::json::array()}}, [](auto& c) { text_map_arg(c, "headers"); },
       "invalid args `headers` for command `personal_ai_request`: invalid type: sequence, expected a map"},
      {{{"body", true}}, [](auto& c) { optional_text_arg(c, "body"); },
       "invalid args `body` for command `personal_ai_request`: invalid type: boolean `true`, expected a string"},
      {nlohmann::json::object(), [](auto& c) { json_arg(c, "request"); },
       "invalid args `request` for command `personal_ai_request`: command personal_ai_request missing required key request"},
      {{{"channel", "__CHANNEL__:x"}}, [](auto& c) { channel_arg(c, "channel"); },
       "invalid args `channel` for command `personal_ai_request`: invalid value: string \"__CHANNEL__:x\", expected a channel"},
      {{{"channel", 7}}, [](auto& c) { channel_arg(c, "channel"); },
       "invalid args `channel` for command `personal_ai_request`: invalid type: integer `7`, expected a channel"},
  };
  for (const auto& c : cases) {
    const auto call = call_with(c.args);
    EXPECT_EQ(error_of([&] { c.decode(call); }), c.expected) << c.args.dump();
  }
}

TEST(Arguments, DecodesPresentValuesAndAbsentOptionals) {
  // The null body must read as absent, just like the key "missing" that is not there at all.
  auto call = call_with({{"id", "a"}, {"ok", false}, {"headers", {{"x", "1"}}}, {"body", nullptr}, {"any", {1, 2}},
                         {"channel", "__CHANNEL__:42"}});
  std::uint64_t opened = 0;
  // Records the id it is asked for and returns a sender that drops its messages. As opened starts
  // at 0, finding 42 there shows that the number was parsed out of the channel text.
  call.open_channel = [&](std::uint64_t id) -> ChannelSender {
    opened = id;
    return [](const nlohmann::json&) {};
  };
  EXPECT_EQ(text_arg(call, "id"), "a");
  EXPECT_FALSE(boolean_arg(call, "ok"));
  EXPECT_EQ(text_map_arg(call, "headers").at("x"), "1");
  EXPECT_FALSE(optional_text_arg(call, "body"));
  EXPECT_FALSE(optional_text_arg(call, "missing"));
  EXPECT_EQ(json_arg(call, "any"), nlohmann::json({1, 2}));
  EXPECT_TRUE(channel_arg(call, "channel"));
  EXPECT_EQ(opened, 42u);
}

}  // namespace
}  // namespace tavrin::shell
