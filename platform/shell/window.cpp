#include "app_impl.h"
#include "main_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#if TAVRIN_TEST_BUILD
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#endif

namespace tavrin::shell {
namespace {

Window& owner(gpointer data) { return *static_cast<Window*>(data); }

// How a window answers its page's process ending again and again: each new load waits one step longer, up to
// the limit; a page that stayed up for the calm period starts from no wait again.
constexpr std::chrono::milliseconds crash_backoff_step{2000};
constexpr std::chrono::milliseconds crash_backoff_limit{30000};
constexpr std::chrono::seconds crash_calm{60};

// Runs in the page: the bridge's flush (absent on pages that are not the application's) resolves
// once every listener of the flush event has finished.
constexpr const char* flush_script =
    "const shell = window.__TAVRIN_INTERNALS__;"
    "if (shell && typeof shell.flush === 'function') await shell.flush();"
    "return true;";

// One flush request: whichever comes first, the page's answer or the deadline, calls `then`.
struct FlushWait {
  std::function<void()> then;
  guint timer = 0;
  bool done = false;

  void finish() {
    if (done) return;
    done = true;
    if (timer) g_source_remove(std::exchange(timer, 0));
    auto next = std::move(then);
    if (next) next();
  }
};

void forget_flush_wait(gpointer data) { delete static_cast<std::shared_ptr<FlushWait>*>(data); }

gboolean on_flush_deadline(gpointer data) {
  auto& wait = *static_cast<std::shared_ptr<FlushWait>*>(data);
  wait->timer = 0;  // this source ends as it returns
  // What the page had not stored by then goes with the window: say so, for whoever reads the log.
  std::fprintf(stderr, "The page did not finish saving within %lld ms; its window closes anyway\n",
               static_cast<long long>(flush_deadline.count()));
  wait->finish();
  return G_SOURCE_REMOVE;
}

void on_flush_answered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<FlushWait>> wait(static_cast<std::shared_ptr<FlushWait>*>(data));
  GError* error = nullptr;
  // A failed or thrown flush still ends the wait: the window must not stay open because of it.
  if (auto* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  if (error) g_error_free(error);
  (*wait)->finish();
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& window = owner(data);
  // The view may still emit signals while GTK tears it down; none may reach the deleted Window.
  g_signal_handlers_disconnect_by_data(window.impl().view, data);
  g_signal_handlers_disconnect_by_data(window.impl().window, data);
  ++*window.impl().page;  // channels of the last document are gone with the view
  auto& app = window.impl().app->impl();
  auto it = app.windows.find(window.impl().label);
  if (it == app.windows.end() || it->second.get() != &window) return;
  auto keep = std::move(it->second);  // the Window dies after it has left the registry
  app.windows.erase(it);
  // The shell's default: the event loop ends with the last window.
  if (app.windows.empty() && app.running) window.impl().app->exit(app.exit_status);
}

// Closing goes through the page first, so it can save what was typed before the view goes; a
// page that does not answer in time does not keep the window open.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  owner(data).close();
  return TRUE;
}

// The page closed its own window (a sign-in pop-up that is done): nothing is left to ask it.
void on_view_close(WebKitWebView*, gpointer data) { gtk_widget_destroy(owner(data).impl().window); }

// The page's process ended without the shell asking for it (the engine crashed, or the system ended it for its
// memory): the window would keep showing its last frame while keys go nowhere. The page is loaded again, so the
// writer is back in the program, and what the editor had not saved yet is offered from its recovery records.
// A page that keeps ending waits a little longer before each new load.
void on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& window = owner(data);
  ++*window.impl().page;
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const auto now = std::chrono::steady_clock::now();
  auto& reloads = window.impl().crash_reloads;
  if (now - window.impl().last_crash > crash_calm) reloads = 0;
  window.impl().last_crash = now;
  const auto wait = std::min(crash_backoff_limit, crash_backoff_step * reloads);
  ++reloads;
  std::fprintf(stderr, "The page of the window %s ended (%s); it is loaded again in %lld ms\n", window.impl().label.c_str(),
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash",
               static_cast<long long>(wait.count()));
  struct Reload {
    App* app;
    std::string label;
    WebKitWebView* view;
  };
  g_timeout_add_full(G_PRIORITY_DEFAULT, guint(wait.count()), [](gpointer data) -> gboolean {
    auto& reload = *static_cast<Reload*>(data);
    // Only the very view whose page ended, if its window is still open. The load is the shell's own: a
    // window that refuses navigations its page did not start would refuse it otherwise.
    auto* window = reload.app->window(reload.label);
    if (!window || window->impl().view != reload.view) return G_SOURCE_REMOVE;
    const char* uri = webkit_web_view_get_uri(reload.view);
    window->impl().own_load = true;
    if (uri && *uri) webkit_web_view_load_uri(reload.view, uri);
    else webkit_web_view_reload(reload.view);
    return G_SOURCE_REMOVE;
  }, new Reload{window.impl().app, window.impl().label, view}, [](gpointer data) { delete static_cast<Reload*>(data); });
}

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

// A new document replaces the old one at commit; channels of the old one are gone from here on.
void on_load_committed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) ++*owner(data).impl().page;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  on_load_committed(view, event, data);
  auto& window = owner(data);
  auto& hook = window.impl().app->impl().page_load;
  if (!hook) return;
  if (event == WEBKIT_LOAD_STARTED) hook(window, false);
  if (event == WEBKIT_LOAD_FINISHED) hook(window, true);
}

// A top-level navigation the page started itself: the shell's own load, a reload, a step through
// the page's history, or a navigation whose referrer is an application page. Another window
// (a pop-up setting `opener.location`) starts none of these; its referrer is its own page, or none.
bool started_by_page(Window& window, WebKitNavigationAction* action) {
  if (std::exchange(window.impl().own_load, false)) return true;
  const auto type = webkit_navigation_action_get_navigation_type(action);
  if (type == WEBKIT_NAVIGATION_TYPE_RELOAD || type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) return true;
  auto* headers = webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  return referrer && is_app_uri(referrer);
}

// Windows limited to application pages refuse sub-frames and every navigation that leaves the
// asset scheme; pop-ups keep WebKit's defaults because they show outside sign-in pages.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto& window = owner(data);
  const auto& options = window.impl().options;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if ((options.app_pages_only && (!uri || !is_app_uri(uri))) ||
        (options.refuse_foreign_navigation && !started_by_page(window, action))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE && options.app_pages_only) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// What a pop-up loads is its window's rule: each navigation, and each page its top frame is about to show.
gboolean on_popup_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto& window = owner(data);
  const char* uri = nullptr;
  bool top = false;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
    top = true;
  } else {
    return FALSE;
  }
  if (window.impl().options.allow_popup_load(window, uri ? uri : "", top)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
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
  const gboolean automated = controlled_by_automation(impl, options, opener);
  GtkWidget* view_widget = opener
      ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings", impl.settings.get(),
                                "user-content-manager", content.get(), "is-controlled-by-automation", automated,
                                nullptr))
      : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl.web_context.get(), "settings",
                                impl.settings.get(), "user-content-manager", content.get(),
                                "is-controlled-by-automation", automated, nullptr));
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
  // The label as the X window role: tools outside the program (window managers, GUI tests) tell
  // the main window from pop-ups that carry the same title.
  gtk_window_set_role(gtk_window, options.label.c_str());
  gtk_window_set_default_size(gtk_window, int(options.width), int(options.height));
  if (options.min_size) {
    GdkGeometry hints{};
    hints.min_width = int(options.min_size->first);
    hints.min_height = int(options.min_size->second);
    gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (impl.icon) gtk_window_set_icon(gtk_window, impl.icon.get());
  attach_content(app, *window, view_widget);

  gpointer self = window.get();
  g_signal_connect(gtk_window, "destroy", G_CALLBACK(on_destroy), self);
  g_signal_connect(gtk_window, "delete-event", G_CALLBACK(on_delete), self);
  g_signal_connect(gtk_window, "window-state-event", G_CALLBACK(on_window_state), self);
  g_signal_connect(view_widget, "close", G_CALLBACK(on_view_close), self);
  g_signal_connect(view_widget, "notify::title", G_CALLBACK(on_title), self);
  g_signal_connect(view_widget, "load-changed", G_CALLBACK(on_load_changed), self);
  g_signal_connect(view_widget, "create", G_CALLBACK(on_create), self);
  g_signal_connect(view_widget, "web-process-terminated", G_CALLBACK(on_process_terminated), self);
  if (options.app_pages_only || options.refuse_foreign_navigation)
    g_signal_connect(view_widget, "decide-policy", G_CALLBACK(on_decide_policy), self);
  if (opener) {
    g_signal_connect(view_widget, "ready-to-show", G_CALLBACK(on_ready_to_show), self);
    if (options.allow_popup_load) g_signal_connect(view_widget, "decide-policy", G_CALLBACK(on_popup_policy), self);
  } else {
    const std::string uri = options.url.find(':') == std::string::npos
        ? std::string(app_origin) + "/" + options.url
        : options.url;
    window->impl().own_load = true;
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

void Window::present() { gtk_window_present(GTK_WINDOW(impl_->window)); }

void Window::focus_webview() { gtk_widget_grab_focus(GTK_WIDGET(impl_->view)); }

void Window::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void Window::close() {
  if (impl_->closing) return;
  impl_->closing = true;
  flush([app = impl_->app, label = impl_->label, widget = impl_->window] {
    // Destroy only the very window that asked: by then it may have been closed some other way.
    if (auto* window = app->window(label); window && window->impl().window == widget) gtk_widget_destroy(widget);
  });
}

void Window::flush(std::function<void()> then) {
  auto wait = std::make_shared<FlushWait>();
  wait->then = std::move(then);
  if (!is_app_uri(current_uri())) {
    post_to_main([wait] { wait->finish(); });
    return;
  }
  wait->timer = g_timeout_add_full(G_PRIORITY_DEFAULT, guint(flush_deadline.count()), on_flush_deadline,
                                   new std::shared_ptr<FlushWait>(wait), forget_flush_wait);
  webkit_web_view_call_async_javascript_function(impl_->view, flush_script, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_flush_answered, new std::shared_ptr<FlushWait>(wait));
}

std::optional<std::pair<int, int>> Window::icon_size() const {
  GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(impl_->window));
  if (!icon) return std::nullopt;
  return std::pair{gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon)};
}

}  // namespace tavrin::shell
