#pragma once
// Whether a window is in front of the user: active, left for another window, or iconified.

#include "window.h"

#include <functional>
#include <string_view>

namespace tavrin::shell {

/// How far a window is in the foreground.
enum class Foreground {
  active,      ///< it has the keyboard focus
  inactive,    ///< shown, but the focus is outside the program
  background,  ///< iconified
};

/// The page's name of a state: "active", "inactive" or "background".
std::string_view foreground_name(Foreground state);

/// Calls `changed` on the main thread each time `window` moves to another state: when the program loses
/// the focus (the window keeps counting as active while another window of the program, such as one of its
/// dialogs, has it; a departure is reported once it has lasted a fifth of a second), is iconified, and when
/// it comes back. Nothing is reported before the first change. The watch ends with the window.
void watch_foreground(Window& window, std::function<void(Window&, Foreground)> changed);

}  // namespace tavrin::shell
