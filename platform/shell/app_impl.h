#pragma once
// Private state of App and Window (GTK and WebKit types stay inside platform/shell).

#include "app.h"
#include "file_scope.h"
#include "gobject_ptr.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace tavrin::shell {

struct Window::Impl {
  App* app = nullptr;
  std::string label;
  GtkWidget* window = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* view = nullptr;
  WindowOptions options;
  bool fullscreen = false;
  bool closing = false;  // a flush before closing is under way
  /// Counts the documents the view has shown: it moves on when a new document replaces the old
  /// one, so channels opened by a document that is gone can tell (read from any thread).
  std::shared_ptr<std::atomic<std::uint64_t>> page = std::make_shared<std::atomic<std::uint64_t>>(0);
  /// The next top-level navigation is the shell's own load (refuse_foreign_navigation).
  bool own_load = false;
  /// Loads after the page's process ended, counted while it keeps ending (see on_process_terminated).
  std::chrono::steady_clock::time_point last_crash{};
  long crash_reloads = 0;
};

struct App::Impl {
  ShellContext context;
  GPtr<WebKitWebContext> web_context;
  GPtr<WebKitSettings> settings;
  std::unique_ptr<Runtime> runtime;
  FileScope files;
  std::map<std::type_index, std::shared_ptr<void>> states;
  std::map<std::string, ExtensionCommand, std::less<>> extensions;
  CommandHandler handler;
  std::function<void(Window&, bool)> page_load;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
  GPtr<GdkPixbuf> icon;  // the default window icon, when the context has one
  std::optional<AutomationInfo> automation;  // set only in test builds that allow automation
  GMainLoop* automation_wait = nullptr;      // a session waiting for its view (see automation.cpp)
  bool automation_view_given = false;
  int exit_status = 0;
  bool running = false;
  bool quitting = false;

  /// The window whose web view is `view`, or nullptr.
  Window* window_for_view(WebKitWebView* view);
};

/// Registers the "tavrin" asset scheme on the application's web context.
void register_asset_scheme(App& app);
/// Registers the "ipc" command transport on the application's web context.
void register_ipc_scheme(App& app);
/// Source of the bridge script that defines window.__TAVRIN_INTERNALS__ on application pages.
const char* bridge_script();
/// Puts `view` into the window, below the application's menu bar when one is set.
void attach_content(App& app, Window& window, GtkWidget* view);
/// Lets WebDriver sessions drive `app` (test builds; product builds throw ShellError).
void enable_automation(App& app);
/// Whether the web view of a window built from `options` (a pop-up of `opener`, if given) is
/// driven by the automation session. Always false in product builds.
bool controlled_by_automation(App::Impl& app, const WindowOptions& options, WebKitWebView* opener);
/// Tells a session waiting for its view that a window has opened.
void automation_window_opened(App::Impl& app, const WindowOptions& options);
/// Builds the GTK window and web view for `options`; the view is related to `opener` if given.
std::unique_ptr<Window> build_window(App& app, const WindowOptions& options, WebKitWebView* opener);

}  // namespace tavrin::shell
