#pragma once
// The main window, its pop-up windows for outside sign-in pages, and their titles.

#include "frame/frame_commands.h"
#include "shell/app.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::frame {

/// Defines window.__TAVRIN_DIRECT_DISTRIBUTION__ = true, not writable and not configurable.
inline constexpr const char* direct_distribution_script =
    "Object.defineProperty(window, '__TAVRIN_DIRECT_DISTRIBUTION__', {value:true});";

/// Process-wide pop-up counter; the first label handed out is "oauth-1" and none is reused.
extern std::atomic<std::uint64_t> OAUTH_WINDOW_ID;

/// Hosts whose pages open in a pop-up window of the app: the sign-in windows of the Google Drive
/// connection. Every other web page opens in the default browser.
inline constexpr std::array<std::string_view, 1> sign_in_popup_hosts{google_sign_in.host};

/// Where a page's request for a new window goes.
enum class PopupRoute {
  in_app,   ///< a pop-up window of the app: an application page, a blank page or a sign-in host over https
  browser,  ///< the default browser: every other http or https page
  refused,  ///< nowhere: any other address
};

/// The route of a new-window request for `url` (as the web view parsed it).
PopupRoute popup_route(const std::string& url);

/// Whether an application URL is served by the web application's own page (one of its routes), not
/// by a file of its own such as a sign-in callback page.
using ApplicationRouteTest = std::function<bool(const std::string& url)>;

/// The route inside the web application ("/note/1/edit?x#y") that a new-window request for `url`
/// names, or nothing when `url` is not one of the application's routes. The page's commands answer
/// only the main window, so such a request is shown there instead of in a window that cannot start.
std::optional<std::string> application_route(const std::string& url, const ApplicationRouteTest& is_route);

/// Opens the main window (label "main") on the application page "index.html", titled
/// `product_name` ("Tavrin" when empty). It refuses navigations that another window starts; a new
/// window its page asks for on one of the application's routes (`is_route`) is that route shown in
/// the main window, brought forward. Main thread; throws shell::ShellError when it cannot be built.
shell::Window& open_main_window(shell::App& app, const std::string& product_name, ApplicationRouteTest is_route = {});

/// What a pop-up does with something it is about to load.
enum class PopupLoad {
  allow,    ///< loads it
  browser,  ///< refuses it, hands it to the default browser and closes
  refuse,   ///< refuses it and closes
};

/// A pop-up's rule for loading `uri` while it shows `shown` (`top`: a page its top frame is about to
/// show; otherwise any navigation, perhaps a sub-frame's): only what a pop-up may be opened for (an
/// application page, a blank page, a sign-in host over https) and, while a sign-in page is shown, what
/// its sub-frames load. Other web pages go to the browser; anything else is refused.
PopupLoad popup_load(const std::string& shown, const std::string& uri, bool top);

/// Serves one pop-up request of a page by its route: an in-app request gets a window "oauth-<n>"
/// titled "Google Drive" while it is built, then the requested URL, then its page's title; a
/// browser request is handed to `open` and gets no window; the window loads what popup_load
/// allows, and closes on anything else. Returns nullptr (refusing only this request) when no window is made.
shell::Window* open_popup_window(shell::App& app, const shell::PopupRequest& request,
                                 const BrowserOpener& open = open_system_browser);

}  // namespace tavrin::frame
