#pragma once
// The command dispatcher: the single handler of the application's named commands. It matches the
// name against its table, decodes arguments in table order and runs the body on the right thread.

#include "frame/frame_commands.h"
#include "personal_ai/requests.h"
#include "reference_files/reference_files.h"
#include "shell/app.h"
#include "shell/arguments.h"

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrin::frame {

/// Where a command's body runs.
enum class Runs {
  main_thread,  ///< inside the dispatcher, on the main thread, before it returns
  async,        ///< on a worker of the async run time (short bodies: they share it with assets)
  async_long,   ///< on the run time's long-running lane (bodies that wait on the network)
  async_pool,   ///< on the blocking-task pool (bodies that wait on a platform bridge)
};

/// One call as a body sees it: argument decoders (each failure is the command layer's argument
/// error) and the injected arguments.
class CommandCall {
 public:
  explicit CommandCall(const shell::Invocation& invocation, std::stop_token stop = {})
      : invocation_(invocation), stop_(std::move(stop)) {}

  std::string text(std::string_view key) const { return shell::text_arg(invocation_, key); }
  bool boolean(std::string_view key) const { return shell::boolean_arg(invocation_, key); }
  std::optional<std::string> optional_text(std::string_view key) const { return shell::optional_text_arg(invocation_, key); }
  std::map<std::string, std::string> text_map(std::string_view key) const { return shell::text_map_arg(invocation_, key); }
  nlohmann::json any(std::string_view key) const { return shell::json_arg(invocation_, key); }
  shell::ChannelSender channel(std::string_view key) const { return shell::channel_arg(invocation_, key); }

  /// The arguments object as the page sent it.
  const nlohmann::json& args() const { return invocation_.args; }
  /// Label of the calling window (`window`).
  const std::string& window_label() const { return invocation_.window; }
  /// The calling window; main-thread commands only. Throws CommandError when it has closed.
  shell::Window& window() const;
  /// The application (`app`).
  shell::App& app() const { return *invocation_.app; }
  /// The managed table of running AI requests (`requests`).
  personal_ai::Requests& requests() const { return app().state<personal_ai::Requests>(); }
  /// Asked to stop when the program quits (async bodies; never for main-thread ones).
  const std::stop_token& stop_token() const { return stop_; }

 private:
  const shell::Invocation& invocation_;
  std::stop_token stop_;
};

/// A command's body as the table holds it: decodes its arguments, runs, returns the JSON result
/// or throws an error whose text the page receives.
using CommandBody = std::function<nlohmann::ordered_json(const CommandCall&)>;

/// One row of the command table.
struct CommandRow {
  std::string_view name;
  Runs runs;
  CommandBody body;
};

/// Services the frame's own commands use; tests put recorders in their place.
struct FrameServices {
  BrowserOpener open_browser = open_system_browser;
  reference_files::ReferenceBridge reference_bridge = [](const nlohmann::json& request) {
    return reference_files::request_native(request);
  };
  /// The application identifier the personal-AI vault names its Keychain item after; run() sets it
  /// from the start-up context.
  std::string app_identifier{};
};

/// The table of every application command.
std::vector<CommandRow> command_table(const FrameServices& services);

/// The single command handler registered on the shell.
class Dispatcher {
 public:
  explicit Dispatcher(std::vector<CommandRow> rows);
  /// True when the name is in the table; the call is then answered exactly once.
  bool operator()(shell::Invocation&& call) const;

 private:
  std::shared_ptr<const std::unordered_map<std::string_view, CommandRow>> rows_;
};

}  // namespace tavrin::frame
