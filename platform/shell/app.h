#pragma once
// The hosting shell: a builder that assembles the application, and the running application with
// its windows, managed state, async run time and command transport.

#include "async_runtime.h"
#include "invocation.h"
#include "window.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <cstdint>
#include <typeindex>
#include <utility>
#include <vector>

namespace tavrin::shell {

class FileScope;

/// A failure of the shell itself (building, windows); its text is the shell's error text.
class ShellError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One answer of the asset scheme.
struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

/// Answers a request of the asset scheme from its full URL; nothing when it cannot be answered.
/// Called on a worker thread of the run time.
using AssetResponder = std::function<std::optional<AssetResponse>(const std::string& url)>;

/// True when the permission grant allows extension command `command` ("plugin:<manifest>|<name>")
/// for the window labelled `window`. Only asked for calls from the application's own pages.
using CommandGrant = std::function<bool(std::string_view command, std::string_view window)>;

/// An image in 8-bit RGBA, rows top to bottom (`rgba` holds width * height * 4 bytes).
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

/// What the shell needs from the start-up context to build the application.
struct ShellContext {
  std::string identifier;  ///< application identifier: names the per-profile data folder
  AssetResponder assets;
  CommandGrant grant;
  std::optional<RgbaImage> icon;  ///< the default icon of every window
  std::string name;               ///< the product name, as the About dialog shows it
  std::string version;            ///< the product version, as the About dialog shows it
};

/// What the program tells a WebDriver session about itself (WebKit's application info).
struct AutomationInfo {
  std::string name;
  std::string version;  ///< "major.minor.micro"; missing or unreadable parts count as 0
};

/// Per-profile website data folder: $TAVRIN_DATA_DIR when set, else
/// $XDG_DATA_HOME/<identifier> (XDG_DATA_HOME defaulting to ~/.local/share).
std::filesystem::path default_data_directory(const std::string& identifier);

/// An extension command body: decodes its own arguments and answers through the call's reply.
using ExtensionCommand = std::function<void(App&, Invocation&&)>;

/// The running application. Created by Builder::build; lives until the process ends.
class App {
 public:
  struct Impl;
  explicit App(std::unique_ptr<Impl> impl);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  /// Builds and shows a window (main thread). Throws ShellError when it cannot be built.
  Window& create_window(const WindowOptions& options);
  /// Builds a pop-up for `request`: its web view is related to the opener's (main thread).
  Window& create_popup_window(const WindowOptions& options, const PopupRequest& request);
  /// The window with `label`, or nullptr.
  Window* window(std::string_view label);
  std::vector<std::string> window_labels() const;

  Runtime& runtime();
  /// The file-system extension's scope of picked paths.
  FileScope& file_scope();

  /// Managed state registered on the builder; throws ShellError if none of type T was.
  template <class T>
  T& state() {
    return *static_cast<T*>(state_of(typeid(T)));
  }

  /// Runs the event loop until the last window closes or exit() is called; returns the status.
  int run();
  /// Ends the event loop with `status` at once: no page is asked to flush.
  void exit(int status);
  /// Quits the way a person's Quit does: every page is asked to flush (each waited for at most
  /// `flush_deadline`), then every window closes and the event loop ends with `status`. A second
  /// call while the first waits changes nothing.
  void quit(int status = 0);
  /// Tells every running task to stop and waits at most `grace` for them (after run() returned).
  /// False when some still run: the process should then end without waiting for them.
  bool stop_tasks(std::chrono::milliseconds grace);

  /// Adds managed state while the application is built or runs (an extension the setup hook
  /// registers); false when state of type T exists already.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    return add_state(typeid(T), std::move(value));
  }
  /// The managed state of type T, or nullptr when there is none.
  template <class T>
  T* find_state() {
    return static_cast<T*>(find_state_of(typeid(T)));
  }

  Impl& impl() { return *impl_; }

 private:
  void* state_of(const std::type_index& type);
  void* find_state_of(const std::type_index& type);
  bool add_state(const std::type_index& type, std::shared_ptr<void> value);
  std::unique_ptr<Impl> impl_;
};

/// Assembles the application before it runs. The calls mirror what the program registers.
class Builder {
 public:
  Builder();
  ~Builder();

  /// Runs once on the main thread while the application is built; throwing fails the build.
  Builder& setup(std::function<void(App&)> hook);
  /// Called on the main thread when a window's page has started (false) or finished (true) loading.
  Builder& on_page_load(std::function<void(Window&, bool finished)> hook);
  /// Native open and save dialogs for pages ("plugin:dialog|open", "plugin:dialog|save");
  /// picked paths join the file scope.
  Builder& dialog_extension();
  /// File reads and writes for pages ("plugin:fs|read_file", "plugin:fs|write_file"), limited
  /// to the file scope.
  Builder& file_system_extension();
  /// Registers one piece of managed state, reachable as App::state<T>().
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    states_.emplace(std::type_index(typeid(T)), std::move(value));
    return *this;
  }
  /// The single handler of application commands.
  Builder& invoke_handler(CommandHandler handler);
  /// Lets one WebDriver session drive the program: its view is the window built with
  /// `WindowOptions::automation_view`, and that window's pop-ups join it as further windows.
  /// Test builds only: a product build refuses to build an application that asks for it.
  Builder& allow_automation(AutomationInfo info);

  /// Builds the application: web context, schemes, run time, then the setup hook.
  /// Must run on the main thread; throws ShellError (or the hook's error).
  std::unique_ptr<App> build(ShellContext context);

 private:
  std::function<void(App&)> setup_;
  std::function<void(Window&, bool)> page_load_;
  std::map<std::string, ExtensionCommand, std::less<>> extensions_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
  CommandHandler handler_;
  std::optional<AutomationInfo> automation_;
};

}  // namespace tavrin::shell
