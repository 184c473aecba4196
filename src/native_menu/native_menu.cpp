/*
 * Extends the shell's standard menu bar with a full-screen item and the writing items, then turns
 * clicks on them into scripts for the main window. install picks the language once, builds the
 * entries and registers a callback that maps a clicked id through event_script. Ids tie the parts
 * together: the "writing-" prefix given while building is what later selects the items to enable
 * and yields the action name sent to the page.
 */
#include "native_menu/native_menu.h"

#include "shell/app.h"
#include "shell/invocation.h"
#include "TavrinCloudKit/tavrin_cloudkit.h"

namespace tavrin::native_menu {
namespace {

using shell::MenuEntry;

constexpr std::string_view writing_prefix = "writing-";

std::string without_ampersands(std::string text) {
  std::erase(text, '&');
  return text;
}

// Overwrites the entry in place, so the new item keeps the old position; a View menu without a
// match is left as it is.
void replace_fullscreen_item(MenuEntry& view, const Catalogue& catalogue) {
  for (auto& entry : view.entries) {
    if (entry.kind == MenuEntry::Kind::standard && without_ampersands(entry.text) == "Toggle Full Screen") {
      entry = MenuEntry::item(std::string(fullscreen_id), translated_title(entry.text, catalogue), true, "Ctrl+Cmd+F");
      return;  // only the first one
    }
  }
}

void append_writing_items(MenuEntry& edit, const Catalogue& catalogue) {
  edit.entries.push_back(MenuEntry::separator());
  for (const auto& row : writing_actions) {
    edit.entries.push_back(MenuEntry::item(std::string(writing_prefix) + std::string(row.action),
                                           translated_title(std::string(row.key), catalogue), false,
                                           std::string(row.accelerator)));
  }
}

Catalogue with_product_name(Catalogue catalogue, const std::string& product_name) {
  for (auto& [key, value] : catalogue) {
    // The search resumes after the inserted name, so a name that itself contains "{app}" is not
    // expanded again. With "Tavrin" put in at 0, the next search starts at 6.
    for (auto at = value.find("{app}"); at != std::string::npos; at = value.find("{app}", at + product_name.size()))
      value.replace(at, 5, product_name);
  }
  return catalogue;
}

bool is_writing_id(const std::string& id) { return id.starts_with(writing_prefix); }

}  // namespace

// Entries of other kinds, such as the items added by build_menu_bar, are skipped because they got
// their titles when they were created.
void translate_items(std::vector<MenuEntry>& entries, const Catalogue& catalogue) {
  for (auto& entry : entries) {
    if (entry.kind == MenuEntry::Kind::submenu) {
      entry.text = translated_title(entry.text, catalogue);
      translate_items(entry.entries, catalogue);
    } else if (entry.kind == MenuEntry::Kind::standard || entry.kind == MenuEntry::Kind::separator) {
      entry.text = translated_title(entry.text, catalogue);
    }
  }
}

std::vector<MenuEntry> build_menu_bar(std::vector<MenuEntry> menu, bool korean, const std::string& product_name) {
  const auto catalogue = parse_catalogue(korean ? korean_catalogue : english_catalogue);
  // This pass must come before translate_items: it recognises menus by their English titles, and
  // "Edit" would already read "편집" afterwards.
  for (auto& top : menu) {
    if (top.kind != MenuEntry::Kind::submenu) continue;
    const auto title = without_ampersands(top.text);
    if (title == "View") replace_fullscreen_item(top, catalogue);
    else if (title == "Edit") append_writing_items(top, catalogue);
  }
  // In English the standard entries keep the texts the shell gave them; the catalogue titles only
  // the added items.
  if (korean) {
    translate_items(menu, with_product_name(parse_catalogue(korean_catalogue), product_name.empty() ? "Tavrin" : product_name));
  }
  return menu;
}

std::optional<std::string> event_script(const std::string& id) {
  if (id == fullscreen_id) {
    // dispatchEvent returns false once a listener cancels the event, so the page can take over the
    // click and toggle_fullscreen is not invoked.
    return "(() => { const event = new Event('tavrin-fullscreen', {cancelable: true}); "
           "if (window.dispatchEvent(event)) window.__TAVRIN_INTERNALS__.invoke('toggle_fullscreen', {}); })()";
  }
  if (id.size() >= writing_prefix.size() && is_writing_id(id)) {
    const nlohmann::json action = id.substr(writing_prefix.size());
    // dump() writes the action as a quoted, escaped JSON string, so it can stand directly in the
    // script: "writing-bold" gives detail: "bold".
    return "window.dispatchEvent(new CustomEvent('tavrin-writing-menu', {detail: " + action.dump() + "}))";
  }
  return std::nullopt;
}

void install(shell::App& app, const std::string& product_name) {
  const bool korean = tavrin_menu_prefers_korean();
  auto menu = build_menu_bar(shell::standard_menu_bar(product_name), korean, product_name);
  // The callback keeps a reference to app, so app must outlive the menu bar's use of it.
  shell::set_menu_bar(app, std::move(menu), [&app](const std::string& id) {
    auto script = event_script(id);
    if (!script) return;
    if (auto* main = app.window("main")) main->evaluate_script(*script);  // no main window: dropped
  });
}

void set_writing_menu_enabled(shell::App& app, bool enabled) { shell::set_items_enabled(app, is_writing_id, enabled); }

nlohmann::json set_writing_menu_enabled_command(shell::App& app, bool enabled) {
  set_writing_menu_enabled(app, enabled);
  return nullptr;
}

}  // namespace tavrin::native_menu
