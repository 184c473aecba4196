#pragma once
// One command call from a page as the command layer hands it on: name, arguments, caller, reply.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace tavrin::shell {

class App;

/// An error whose text reaches the calling page unchanged (the page's promise rejects with it).
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Sends one message over a call's channel; messages arrive at the page in the order sent.
using ChannelSender = std::function<void(const nlohmann::ordered_json&)>;

/// Answers one call. Only the first answer counts; later ones are dropped. Thread-safe.
class Responder {
 public:
  virtual ~Responder() = default;
  /// Resolves the page's promise with `result`.
  virtual void resolve(const nlohmann::ordered_json& result) = 0;
  /// Rejects the page's promise with `error`.
  virtual void reject(const std::string& error) = 0;
};

/// A command call: what the page sent, which window sent it, and how to answer.
struct Invocation {
  std::string command;            ///< the command name, exactly as called
  nlohmann::json args;            ///< the arguments object (camelCase keys)
  std::string window;             ///< label of the calling web view's window
  std::shared_ptr<Responder> reply;
  App* app = nullptr;             ///< the running application
  /// Opens the channel with the page's id; the sender stays valid after the call was answered.
  std::function<ChannelSender(std::uint64_t id)> open_channel;
};

/// The shell's single handler of application commands: true when it took the call (and will
/// answer it exactly once), false when the name is unknown.
using CommandHandler = std::function<bool(Invocation&&)>;

}  // namespace tavrin::shell
