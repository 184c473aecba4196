#pragma once
// The application's menu bar: the standard menus, the full-screen item and the writing menu,
// titled in Korean for Korean users, whose clicks become window events of the main page.

#include "native_menu/menu_catalogue.h"
#include "shell/menu.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::shell {
class App;
}

namespace tavrin::native_menu {

/// One writing action: the name sent to the page, its catalogue key and its accelerator.
struct WritingAction {
  std::string_view action;
  std::string_view key;
  std::string_view accelerator;
};

/// The ten writing actions in the order of their items in the Edit menu.
inline constexpr std::array<WritingAction, 10> writing_actions{{
    {"bold", "writing.bold", "Cmd+B"},
    {"italic", "writing.italic", "Cmd+I"},
    {"strike", "writing.strike", "Cmd+Shift+X"},
    {"heading", "writing.heading", "Cmd+Alt+1"},
    {"list", "writing.list", "Cmd+Shift+7"},
    {"quote", "writing.quote", "Cmd+Shift+9"},
    {"code", "writing.code", "Cmd+Alt+C"},
    {"link", "writing.link", "Cmd+K"},
    {"annotation", "writing.annotation", "Cmd+Alt+M"},
    {"bookmark", "writing.bookmark", "Cmd+Shift+B"},
}};

/// Id of the full-screen item.
inline constexpr std::string_view fullscreen_id = "app-fullscreen";

/// Retitles `entries` and, recursively, the entries of their submenus: submenus and standard
/// items (separators included) get `translated_title` of their text; ordinary items keep theirs.
void translate_items(std::vector<shell::MenuEntry>& entries, const Catalogue& catalogue);

/// The menu bar built from `standard` (the platform's standard menu bar): the View menu's first
/// "Toggle Full Screen" replaced by the full-screen item, the Edit menu ending in a separator
/// and the ten writing items (disabled), everything titled in Korean when `korean`.
std::vector<shell::MenuEntry> build_menu_bar(std::vector<shell::MenuEntry> standard, bool korean,
                                             const std::string& product_name);

/// The script an activated item runs in the main page, or nothing for ids this menu ignores.
std::optional<std::string> event_script(const std::string& id);

/// Builds the menu bar in the user's menu language and sets it on `app`, before any window
/// exists (main thread). Throws shell::MenuError.
void install(shell::App& app, const std::string& product_name);

/// Enables or disables every writing item; succeeds without a menu bar (main thread).
void set_writing_menu_enabled(shell::App& app, bool enabled);

/// The `set_writing_menu_enabled` command body: answers null.
nlohmann::json set_writing_menu_enabled_command(shell::App& app, bool enabled);

}  // namespace tavrin::native_menu
