#pragma once
// The dialog extension's native side: message dialogs for the program's own prompts (pages cannot
// open them), next to the open and save dialogs that pages reach through commands.

#include <functional>
#include <string>

namespace tavrin::shell {

class App;

/// A native message dialog.
struct MessageDialog {
  enum class Kind { info, warning, error };
  enum class Buttons { ok, ok_cancel, yes_no };
  std::string title;
  std::string message;
  Kind kind = Kind::info;
  Buttons buttons = Buttons::ok;
  std::string parent;  ///< label of the parent window; "" or an unknown label: none
};

/// Shows `dialog` on the main thread and calls `answered` there with true for OK or Yes.
void show_message_dialog(App& app, MessageDialog dialog, std::function<void(bool)> answered);

}  // namespace tavrin::shell
