#pragma once
// Message dialogs with the program's own button labels, asked from a task and awaited there.

#include <optional>
#include <string>

namespace tavrin::shell {

class App;

/// A parentless message dialog with a confirm button and, optionally, a cancel button.
struct Prompt {
  enum class Kind { info, error };
  std::string title;
  std::string message;
  Kind kind = Kind::info;
  std::string confirm_label;
  std::optional<std::string> cancel_label;  ///< nothing: a single confirm button
};

/// Shows `prompt` on the main thread and blocks the calling task until it is answered: true for
/// confirm, false for cancel or a closed dialog. Must not be called on the main thread.
bool ask(App& app, const Prompt& prompt);

/// Shows `prompt` on the calling thread, which must be the main thread while no event loop runs (before the
/// application is built), and returns once it is answered: true for confirm; false at once without a display.
bool ask_before_start(const Prompt& prompt);

}  // namespace tavrin::shell
