#pragma once
// A shell window: one GTK window holding one web view, known to the application by its label.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::shell {

class App;
class Window;

/// Origin of the application's own pages (the asset scheme).
inline constexpr const char* app_origin = "tavrin://localhost";

/// True when `uri` is a page of the application's own asset table.
bool is_app_uri(const std::string& uri);

/// Longest wait for a page's answer to a flush request before its window closes anyway.
inline constexpr std::chrono::milliseconds flush_deadline{3000};

/// A page's request to open a further window (`window.open` and target links).
struct PopupRequest {
  std::string url;       ///< the requested URL as the web view parsed it
  void* opener_view;     ///< the opener's web view; the new view must be related to it
};

/// Everything a window is built from.
struct WindowOptions {
  std::string label;
  /// An application page ("index.html": loaded from the asset scheme) or an absolute URI.
  /// Ignored for pop-ups, whose page is loaded by the opener's request.
  std::string url;
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<std::pair<double, double>> min_size;
  /// Scripts run at document start in the top frame on every load (main window only).
  std::vector<std::string> initialization_scripts;
  /// Refuse sub-frames and every navigation away from the application's own pages.
  bool app_pages_only = false;
  /// Refuse top-level navigations that the page did not start itself (another window setting
  /// this window's location); reloads and the shell's own loads pass.
  bool refuse_foreign_navigation = false;
  /// Decides what a pop-up may load (pop-ups keep WebKit's defaults without it): called with the
  /// address of each navigation (`top` false: it may be a sub-frame's, WebKit does not tell) and with
  /// the address of each page the window's top frame is about to show (`top` true, after redirects,
  /// before it is shown). Returning false refuses that load.
  std::function<bool(Window&, const std::string& uri, bool top)> allow_popup_load;
  /// Serves the page's requests for new windows; without it such requests are refused.
  /// Returning nullptr refuses one request.
  std::function<Window*(App&, const PopupRequest&)> on_new_window;
  /// The window a WebDriver session drives when the application allows automation (its web view
  /// is made controlled by automation); ignored otherwise.
  bool automation_view = false;
  /// Called on the main thread whenever the page's document title changes.
  std::function<void(Window&, const std::string&)> on_title_changed;
};

/// A live window. Use it on the main thread only; it is destroyed when the window closes, so
/// look it up by label (App::window) instead of keeping the pointer.
class Window {
 public:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const;
  std::string title() const;
  void set_title(const std::string& title);
  /// URI of the page the web view shows now ("" before the first load).
  std::string current_uri() const;
  bool is_fullscreen() const;
  void set_fullscreen(bool fullscreen);
  /// True when this window is the active (focused) top-level window.
  bool is_focused() const;
  /// Brings the window forward: shown, restored from an icon and made the active window.
  void present();
  /// Gives keyboard focus to the window's web view.
  void focus_webview();
  /// Runs a script in the page's top frame (fire and forget).
  void evaluate_script(const std::string& script);
  /// Asks the page to flush (the window event "tavrin-flush"), waits for its answer at most `flush_deadline`,
  /// then closes the window. Further calls while it waits change nothing.
  void close();
  /// Asks the page to flush and calls `then` once, on the main thread, when it has answered or
  /// `flush_deadline` has passed, whichever comes first (at once for a page that is not the
  /// application's: it has nothing of ours to save).
  void flush(std::function<void()> then);
  /// Size of the icon the window shows, or nothing when it has none.
  std::optional<std::pair<int, int>> icon_size() const;

  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrin::shell
