#pragma once
// The main window, its pop-up windows for outside sign-in pages, and their titles.

#include "shell/app.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tavrin::frame {

/// Defines window.__TAVRIN_DIRECT_DISTRIBUTION__ = true, not writable and not configurable.
inline constexpr const char* direct_distribution_script =
    "Object.defineProperty(window, '__TAVRIN_DIRECT_DISTRIBUTION__', {value:true});";

/// Process-wide pop-up counter; the first label handed out is "oauth-1" and none is reused.
extern std::atomic<std::uint64_t> OAUTH_WINDOW_ID;

/// Opens the main window (label "main") on the application page "index.html", titled
/// `product_name` ("Tavrin" when empty). Main thread; throws shell::ShellError when it cannot be built.
shell::Window& open_main_window(shell::App& app, const std::string& product_name);

/// Serves one pop-up request of the main page: a window "oauth-<n>" titled "Google Drive" while it
/// is built, then the requested URL, then its page's title. Returns nullptr (refusing only this
/// request) when the window cannot be built.
shell::Window* open_popup_window(shell::App& app, const shell::PopupRequest& request);

}  // namespace tavrin::frame
