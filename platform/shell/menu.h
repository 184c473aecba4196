#pragma once
// The application's menu bar: a model the program builds and edits before setting it, and the
// live menu bar that every window shows once it is set.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin::shell {

class App;

/// What a standard (predefined) menu item does; the shell carries it out itself.
enum class StandardAction { about, close_window, quit, undo, redo, cut, copy, paste, select_all, fullscreen, minimize, zoom };

/// One entry of a menu: a submenu, a standard item, a separator or an ordinary item with an id.
struct MenuEntry {
  enum class Kind { submenu, standard, separator, item };
  Kind kind = Kind::item;
  std::string text;         ///< title; "&" marks a mnemonic in standard texts
  std::string id;           ///< ordinary items: reported to the menu event handler
  std::string accelerator;  ///< e.g. "Cmd+Shift+B"; Cmd is the platform's primary modifier
  bool enabled = true;
  StandardAction action = StandardAction::about;  ///< standard items only
  std::vector<MenuEntry> entries;                 ///< submenus only

  /// An ordinary item reported to the menu event handler by `id`.
  static MenuEntry item(std::string id, std::string text, bool enabled, std::string accelerator);
  static MenuEntry separator();
};

/// A menu error of the shell; its text is the command's error text.
class MenuError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The platform's standard menu bar: the application menu titled `product_name` (About, Quit),
/// File (Close Window), Edit (Undo, Redo, Cut, Copy, Paste, Select All), View (Toggle Full
/// Screen), Window (Minimize, Zoom) and Help. Items this platform has no counterpart for are left out.
std::vector<MenuEntry> standard_menu_bar(const std::string& product_name);

/// Receives the id of every activated ordinary item, on the main thread.
using MenuEventHandler = std::function<void(const std::string& id)>;

/// Sets the application's menu bar (main thread): windows built from now on show it. Standard
/// editing items act on the focused web view's editing commands.
void set_menu_bar(App& app, std::vector<MenuEntry> entries, MenuEventHandler on_event);

/// The menu bar as last set, or nothing when none was (main thread).
const std::vector<MenuEntry>* menu_bar(App& app);

/// Sets the enabled state of every ordinary item whose id `matches`, in direct entries of the
/// top-level submenus only; live windows follow at once (main thread).
void set_items_enabled(App& app, const std::function<bool(const std::string& id)>& matches, bool enabled);

/// Activates the ordinary item `id` as a click would (main thread); false when no live window
/// shows an enabled item with that id.
bool activate_menu_item(App& app, const std::string& id);

}  // namespace tavrin::shell
