#pragma once
// Tells the main window's page when the window leaves and returns to the foreground.

#include "shell/window.h"

#include <string>

namespace tavrin::frame {

/// The window event the page receives; its detail is {state: "active" | "inactive" | "background"}.
inline constexpr const char* foreground_event = "tavrin-foreground";

/// The script that raises the foreground event with `state` in a page.
std::string foreground_event_script(const std::string& state);

/// From now on, raises the foreground event in `window`'s page on every change of its foreground state.
void announce_foreground_changes(shell::Window& window);

}  // namespace tavrin::frame
