#include "app_impl.h"

#if TAVRIN_TEST_BUILD
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#endif

namespace tavrin::shell {
namespace {

Window& owner(gpointer data) { return *static_cast<Window*>(data); }

void on_destroy(GtkWidget*, gpointer data) {
  auto& window = owner(data);
  // The view may still emit signals while GTK tears it down; none may reach the deleted Window.
  g_signal_handlers_disconnect_by_data(window.impl().view, data);
  g_signal_handlers_disconnect_by_data(window.impl().window, data);
  auto& app = window.impl().app->impl();
  auto it = app.windows.find(window.impl().label);
  if (it == app.windows.end() || it->second.get() != &window) return;
  auto keep = std::move(it->second);  // the Window dies after it has left the registry
  app.windows.erase(it);
  // The shell's default: the event loop ends with the last window.
  if (app.windows.empty() && app.running) window.impl().app->exit(0);
}

// Closing asks the page first, so it can save what was typed before the view goes; an
// unresponsive page does not keep the window open.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* view = owner(data).impl().view;
  if (!webkit_web_view_get_is_web_process_responsive(view)) return FALSE;
  webkit_web_view_try_close(view);
  return TRUE;
}

void on_view_close(WebKitWebView*, gpointer data) { gtk_widget_destroy(owner(data).impl().window); }

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  owner(data).impl().fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto& window = owner(data);
  const char* title = webkit_web_view_get_title(view);
  // A load clears the title before the next page sets one; keep the last title meanwhile.
  if (!title || !*title || !window.impl().options.on_title_changed) return;
  window.impl().options.on_title_changed(window, title);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& window = owner(data);
  auto& hook = window.impl().app->impl().page_load;
  if (!hook) return;
  if (event == WEBKIT_LOAD_STARTED) hook(window, false);
  if (event == WEBKIT_LOAD_FINISHED) hook(window, true);
}

// Windows limited to application pages refuse sub-frames and every navigation that leaves the
// asset scheme; pop-ups keep WebKit's defaults because they show outside sign-in pages.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !is_app_uri(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

void on_ready_to_show(WebKitWebView* view, gpointer data) {
  auto& window = owner(data);
  auto* properties = webkit_web_view_get_window_properties(view);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  if (geometry.width > 0 && geometry.height > 0) {
    gtk_window_resize(GTK_WINDOW(window.impl().window), geometry.width, geometry.height);
  }
  if (geometry.x || geometry.y) gtk_window_move(GTK_WINDOW(window.impl().window), geometry.x, geometry.y);
  gtk_widget_show_all(window.impl().window);
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto& window = owner(data);
  auto& handler = window.impl().options.on_new_window;
  if (!handler) return nullptr;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  try {
    Window* popup = handler(*window.impl().app, PopupRequest{uri ? uri : "", view});
    return popup ? GTK_WIDGET(popup->impl().view) : nullptr;
  } catch (const std::exception&) {
    return nullptr;  // a pop-up that cannot be built refuses this request only
  }
}

#if TAVRIN_TEST_BUILD
// seam (test builds only, off unless set): TAVRIN_TEST_USER_SCRIPT names a script file that windows the
// shell opens itself (not pop-ups) run at document start after their own scripts, so a GUI test can
// prepare and watch the real page.
std::optional<std::string> test_user_script() {
  const char* path = std::getenv("TAVRIN_TEST_USER_SCRIPT");
  if (!path || !*path) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) throw ShellError(std::string("cannot read the test user script ") + path);
  return text.str();
}
#endif

GPtr<WebKitUserContentManager> make_content_manager(const WindowOptions& options, bool popup) {
  GPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  auto add = [&](const char* source) {
    auto* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), script);
    webkit_user_script_unref(script);
  };
  add(bridge_script());
  for (const auto& script : options.initialization_scripts) add(script.c_str());
#if TAVRIN_TEST_BUILD
  if (!popup) {
    if (auto script = test_user_script()) add(script->c_str());
  }
#else
  (void)popup;
#endif
  return manager;
}

}  // namespace

bool is_app_uri(const std::string& uri) {
  const std::string origin = app_origin;
  return uri == origin || uri.starts_with(origin + "/");
}

std::unique_ptr<Window> build_window(App& app, const WindowOptions& options, WebKitWebView* opener) {
  auto& impl = app.impl();
  auto content = make_content_manager(options, opener != nullptr);
  GtkWidget* view_widget = opener
      ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings", impl.settings.get(),
                                "user-content-manager", content.get(), nullptr))
      : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl.web_context.get(), "settings",
                                impl.settings.get(), "user-content-manager", content.get(), nullptr));
  if (!view_widget) throw ShellError("cannot create the web view of `" + options.label + "`");

  auto state = std::make_unique<Window::Impl>();
  state->app = &app;
  state->label = options.label;
  state->options = options;
  state->view = WEBKIT_WEB_VIEW(view_widget);
  state->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto window = std::make_unique<Window>(std::move(state));
  auto* gtk_window = GTK_WINDOW(window->impl().window);
  gtk_window_set_title(gtk_window, options.title.c_str());
  gtk_window_set_default_size(gtk_window, int(options.width), int(options.height));
  if (options.min_size) {
    GdkGeometry hints{};
    hints.min_width = int(options.min_size->first);
    hints.min_height = int(options.min_size->second);
    gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  attach_content(app, *window, view_widget);

  gpointer self = window.get();
  g_signal_connect(gtk_window, "destroy", G_CALLBACK(on_destroy), self);
  g_signal_connect(gtk_window, "delete-event", G_CALLBACK(on_delete), self);
  g_signal_connect(gtk_window, "window-state-event", G_CALLBACK(on_window_state), self);
  g_signal_connect(view_widget, "close", G_CALLBACK(on_view_close), self);
  g_signal_connect(view_widget, "notify::title", G_CALLBACK(on_title), self);
  g_signal_connect(view_widget, "load-changed", G_CALLBACK(on_load_changed), self);
  g_signal_connect(view_widget, "create", G_CALLBACK(on_create), self);
  if (options.app_pages_only) g_signal_connect(view_widget, "decide-policy", G_CALLBACK(on_decide_policy), self);
  if (opener) {
    g_signal_connect(view_widget, "ready-to-show", G_CALLBACK(on_ready_to_show), self);
  } else {
    const std::string uri = options.url.find(':') == std::string::npos
        ? std::string(app_origin) + "/" + options.url
        : options.url;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_widget), uri.c_str());
  }
  return window;
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

const std::string& Window::label() const { return impl_->label; }

std::string Window::title() const {
  const char* title = gtk_window_get_title(GTK_WINDOW(impl_->window));
  return title ? title : "";
}

void Window::set_title(const std::string& title) { gtk_window_set_title(GTK_WINDOW(impl_->window), title.c_str()); }

std::string Window::current_uri() const {
  const char* uri = webkit_web_view_get_uri(impl_->view);
  return uri ? uri : "";
}

bool Window::is_fullscreen() const { return impl_->fullscreen; }

void Window::set_fullscreen(bool fullscreen) {
  if (fullscreen) gtk_window_fullscreen(GTK_WINDOW(impl_->window));
  else gtk_window_unfullscreen(GTK_WINDOW(impl_->window));
  // Without a window manager no state event comes back; remember what was asked for.
  impl_->fullscreen = fullscreen;
}

bool Window::is_focused() const { return gtk_window_is_active(GTK_WINDOW(impl_->window)); }

void Window::focus_webview() { gtk_widget_grab_focus(GTK_WIDGET(impl_->view)); }

void Window::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void Window::close() { gtk_window_close(GTK_WINDOW(impl_->window)); }

}  // namespace tavrin::shell
