#pragma once
// The messages a personal AI request streams back on its channel, and the channel itself.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>

namespace tavrin::personal_ai {

/// One channel message of a personal AI request. Exactly one field carries information: `ready`
/// true, a `status`, a piece of body `bytes`, or `done` true.
struct Event {
  bool ready = false;
  std::optional<std::uint16_t> status = std::nullopt;
  std::optional<std::span<const std::uint8_t>> bytes = std::nullopt;
  bool done = false;

  /// The message as sent: all four keys, always in the order ready, status, bytes, done.
  nlohmann::ordered_json to_json() const;
};

/// Sends one message on the caller's channel; messages arrive in the order they were sent. Throws
/// when the channel is gone. May be called from any thread.
using ChannelSender = std::function<void(const nlohmann::ordered_json&)>;

}  // namespace tavrin::personal_ai
