#pragma once
// Test-only commands that several real-shell tests register: an echo and a channel stream.

#include "frame/dispatcher.h"

namespace tavrin::frame::testing {

/// "test_echo": answers its `value` argument (a short async command).
inline CommandRow echo_command() {
  return {"test_echo", Runs::async, [](const CommandCall& c) { return c.any("value"); }};
}

/// "test_channel": sends {"n": 0} ... {"n": count - 1} on `channel`, then answers `count`.
inline CommandRow channel_command() {
  return {"test_channel", Runs::async, [](const CommandCall& c) {
            const auto count = c.any("count").get<int>();
            auto send = c.channel("channel");
            for (int n = 0; n < count; ++n) send({{"n", n}});
            return nlohmann::json(count);
          }};
}

}  // namespace tavrin::frame::testing
