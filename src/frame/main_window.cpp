#include "frame/main_window.h"

#include "frame/foreground_events.h"
#include "tavrin/context/asset_request.h"
#include "url/url.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tavrin::frame {
namespace {

using url::parse_url;
using url::Url;
using url::UrlParseError;

// New windows that a pop-up asks for: web pages go to the default browser, nothing stays in the app.
shell::Window* open_from_popup(shell::App&, const shell::PopupRequest& request) {
  const auto route = popup_route(request.url);
  if (route == PopupRoute::browser || (route == PopupRoute::in_app && request.url.starts_with("https://"))) {
    try {
      open_system_browser(request.url);
    } catch (const std::exception&) {
      // The page asked for a window; there is nobody to tell that the browser did not start.
    }
  }
  return nullptr;
}

}  // namespace

PopupLoad popup_load(const std::string& shown, const std::string& uri, bool top) {
  const auto route = popup_route(uri);
  if (route == PopupRoute::in_app) return PopupLoad::allow;
  // A sign-in page may frame what it likes; where its top frame goes next is judged when that page
  // answers, before it is shown.
  if (!top && shown.starts_with("https://") && popup_route(shown) == PopupRoute::in_app) return PopupLoad::allow;
  return route == PopupRoute::browser ? PopupLoad::browser : PopupLoad::refuse;
}

std::atomic<std::uint64_t> OAUTH_WINDOW_ID{1};

PopupRoute popup_route(const std::string& url) {
  if (url == "about:blank" || shell::is_app_uri(url)) return PopupRoute::in_app;
  Url parsed;
  try {
    parsed = parse_url(url);
  } catch (const UrlParseError&) {
    return PopupRoute::refused;
  }
  if (parsed.scheme != "http" && parsed.scheme != "https") return PopupRoute::refused;
  const bool sign_in = parsed.scheme == "https" && !parsed.port && parsed.username.empty() && parsed.password.empty() &&
                       std::find(sign_in_popup_hosts.begin(), sign_in_popup_hosts.end(), parsed.host) !=
                           sign_in_popup_hosts.end();
  return sign_in ? PopupRoute::in_app : PopupRoute::browser;
}

std::optional<std::string> application_route(const std::string& url, const ApplicationRouteTest& is_route) {
  if (!context::isAppPage(url) || !is_route || !is_route(url)) return std::nullopt;
  std::string route = url.substr(context::kAppOrigin.size());
  if (route.empty() || route.front() != '/') route.insert(0, "/");
  if (route == "/index.html" || route.starts_with("/index.html?") || route.starts_with("/index.html#")) route.erase(1, 10);
  return route;
}

shell::Window& open_main_window(shell::App& app, const std::string& product_name, ApplicationRouteTest is_route) {
  shell::WindowOptions options;
  options.label = "main";
  options.url = "index.html";
  options.initialization_scripts = {direct_distribution_script};
  options.title = product_name.empty() ? "Tavrin" : product_name;
  options.width = 1180;
  options.height = 780;
  options.min_size = {{720, 560}};
  options.on_new_window = [is_route = std::move(is_route)](shell::App& app, const shell::PopupRequest& request) -> shell::Window* {
    if (const auto route = application_route(request.url, is_route)) {
      // The page moves there as its own links move it.
      if (auto* main = app.window("main")) {
        main->evaluate_script("history.pushState(null, '', " + nlohmann::json(*route).dump() +
                              "); dispatchEvent(new PopStateEvent('popstate'));");
        main->present();
      }
      return nullptr;
    }
    return open_popup_window(app, request);
  };
  options.app_pages_only = true;
  options.refuse_foreign_navigation = true;
  options.automation_view = true;  // what a WebDriver session drives, in test builds that allow one
  auto& window = app.create_window(options);
  announce_foreground_changes(window);
  return window;
}

shell::Window* open_popup_window(shell::App& app, const shell::PopupRequest& request, const BrowserOpener& open) {
  switch (popup_route(request.url)) {
    case PopupRoute::refused: return nullptr;
    case PopupRoute::browser:
      // Outside pages never open inside the app, where they would wear its menu bar and a title
      // of their choosing.
      try {
        open(request.url);
      } catch (const std::exception&) {
      }
      return nullptr;
    case PopupRoute::in_app: break;
  }
  shell::WindowOptions options;
  options.label = "oauth-" + std::to_string(OAUTH_WINDOW_ID.fetch_add(1));
  options.url = "about:blank";
  options.title = "Google Drive";
  options.on_title_changed = [](shell::Window& window, const std::string& title) { window.set_title(title); };
  options.on_new_window = open_from_popup;
  options.allow_popup_load = [open](shell::Window& window, const std::string& uri, bool top) {
    const auto load = popup_load(window.current_uri(), uri, top);
    if (load == PopupLoad::allow) return true;
    if (load == PopupLoad::browser) {
      try {
        open(uri);
      } catch (const std::exception&) {
        // The pop-up closes all the same: what it was pointed at never shows inside the app.
      }
    }
    window.close();
    return false;
  };
  try {
    auto& window = app.create_popup_window(options, request);
    window.set_title(request.url);
    return &window;
  } catch (const std::exception&) {
    // A pop-up that cannot be built refuses this request; the process goes on.
    return nullptr;
  }
}

}  // namespace tavrin::frame
