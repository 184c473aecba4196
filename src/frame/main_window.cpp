#include "frame/main_window.h"

#include "frame/foreground_events.h"

namespace tavrin::frame {

std::atomic<std::uint64_t> OAUTH_WINDOW_ID{1};

shell::Window& open_main_window(shell::App& app, const std::string& product_name) {
  shell::WindowOptions options;
  options.label = "main";
  options.url = "index.html";
  options.initialization_scripts = {direct_distribution_script};
  options.title = product_name.empty() ? "Tavrin" : product_name;
  options.width = 1180;
  options.height = 780;
  options.min_size = {{720, 560}};
  options.on_new_window = open_popup_window;
  options.app_pages_only = true;
  auto& window = app.create_window(options);
  announce_foreground_changes(window);
  return window;
}

shell::Window* open_popup_window(shell::App& app, const shell::PopupRequest& request) {
  shell::WindowOptions options;
  options.label = "oauth-" + std::to_string(OAUTH_WINDOW_ID.fetch_add(1));
  options.url = "about:blank";
  options.title = "Google Drive";
  options.on_title_changed = [](shell::Window& window, const std::string& title) { window.set_title(title); };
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
