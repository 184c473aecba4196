// WebDriver automation, in test builds only: WebKit's automation session drives the window marked
// as the session's view, and the pop-ups that window opens join the session as further windows.
// Product builds contain none of it and refuse an application that asks for it.

#include "app_impl.h"

#include <charconv>
#include <memory>

namespace tavrin::shell {

#if TAVRIN_TEST_BUILD
namespace {

// The main window opens only after the update check, and a session may ask for its view before
// that; it waits at most this long.
constexpr guint view_wait_ms = 60000;

struct MainLoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

struct ApplicationInfoUnref {
  void operator()(WebKitApplicationInfo* info) const { webkit_application_info_unref(info); }
};

// The parts of "major.minor.micro"; a part that is missing or not a number counts as 0.
void read_version(std::string_view text, guint64 (&parts)[3]) {
  for (auto& part : parts) {
    const auto dot = text.find('.');
    const auto piece = text.substr(0, dot);
    part = 0;
    std::from_chars(piece.data(), piece.data() + piece.size(), part);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
}

WebKitWebView* session_view(App::Impl& app) {
  for (auto& [label, window] : app.windows) {
    if (window->impl().options.automation_view) return window->impl().view;
  }
  return nullptr;
}

gboolean stop_waiting(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// The session asks for the view it will drive. It gets the marked window's view, once: windows
// the session itself asks for later are refused, so every further window is a pop-up of the page.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto& app = static_cast<App*>(data)->impl();
  if (app.automation_view_given) return nullptr;
  if (!session_view(app) && !app.automation_wait) {
    // The loop runs on meanwhile, so the start-up task can open the window that ends the wait.
    std::unique_ptr<GMainLoop, MainLoopUnref> loop(g_main_loop_new(nullptr, FALSE));
    app.automation_wait = loop.get();
    const guint timer = g_timeout_add(view_wait_ms, stop_waiting, loop.get());
    g_main_loop_run(loop.get());
    app.automation_wait = nullptr;
    if (auto* source = g_main_context_find_source_by_id(nullptr, timer)) g_source_destroy(source);
  }
  auto* view = session_view(app);
  if (view) app.automation_view_given = true;
  return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto& about = *static_cast<App*>(data)->impl().automation;
  std::unique_ptr<WebKitApplicationInfo, ApplicationInfoUnref> info(webkit_application_info_new());
  guint64 version[3];
  read_version(about.version, version);
  webkit_application_info_set_name(info.get(), about.name.c_str());
  webkit_application_info_set_version(info.get(), version[0], version[1], version[2]);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void enable_automation(App& app) {
  auto* context = app.impl().web_context.get();
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &app);
}

bool controlled_by_automation(App::Impl& app, const WindowOptions& options, WebKitWebView* opener) {
  if (opener) return webkit_web_view_is_controlled_by_automation(opener);
  return app.automation && options.automation_view;
}

void automation_window_opened(App::Impl& app, const WindowOptions& options) {
  if (options.automation_view && app.automation_wait) g_main_loop_quit(app.automation_wait);
}

#else

void enable_automation(App&) { throw ShellError("this build does not allow automation"); }

bool controlled_by_automation(App::Impl&, const WindowOptions&, WebKitWebView*) { return false; }

void automation_window_opened(App::Impl&, const WindowOptions&) {}

#endif

}  // namespace tavrin::shell
