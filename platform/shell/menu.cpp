#include "menu.h"

#include "app_impl.h"

#include <map>
#include <typeindex>

namespace tavrin::shell {
namespace {

// The live menu bar: the model as set, the handler, and every window's widget per item id.
struct MenuState {
  std::vector<MenuEntry> entries;
  MenuEventHandler on_event;
  std::multimap<std::string, GtkWidget*> widgets;  // ordinary items, for enabling and tests
};

MenuState* state_of(App& app) {
  auto& states = app.impl().states;
  auto it = states.find(std::type_index(typeid(MenuState)));
  return it == states.end() ? nullptr : static_cast<MenuState*>(it->second.get());
}

MenuEntry standard(StandardAction action, std::string text, std::string accelerator = "") {
  MenuEntry entry;
  entry.kind = MenuEntry::Kind::standard;
  entry.action = action;
  entry.text = std::move(text);
  entry.accelerator = std::move(accelerator);
  return entry;
}

MenuEntry submenu(std::string text, std::vector<MenuEntry> entries) {
  MenuEntry entry;
  entry.kind = MenuEntry::Kind::submenu;
  entry.text = std::move(text);
  entry.entries = std::move(entries);
  return entry;
}

// "Cmd+Shift+B" in GTK's terms. Cmd is the primary modifier (Ctrl here); the Mac's own Control
// key, which Cmd has taken, becomes Super.
bool parse_accelerator(const std::string& text, guint& key, GdkModifierType& mods) {
  key = 0;
  mods = GdkModifierType(0);
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto plus = text.find('+', start);
    const std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (plus == std::string::npos) {
      if (part.size() == 1) key = gdk_unicode_to_keyval(g_unichar_tolower(static_cast<unsigned char>(part[0])));
      else key = gdk_keyval_from_name(part.c_str());
      return key != 0 && key != GDK_KEY_VoidSymbol;
    }
    if (part == "Cmd" || part == "CmdOrCtrl") mods = GdkModifierType(mods | GDK_CONTROL_MASK);
    else if (part == "Ctrl") mods = GdkModifierType(mods | GDK_SUPER_MASK);
    else if (part == "Shift") mods = GdkModifierType(mods | GDK_SHIFT_MASK);
    else if (part == "Alt" || part == "Option") mods = GdkModifierType(mods | GDK_MOD1_MASK);
    else return false;
    start = plus + 1;
  }
  return false;
}

// The key that a layout reports for `key` pressed with Shift ("ampersand" for "7" on a US layout), when it
// differs; letters only change case, which accelerators already ignore.
std::optional<guint> shifted_key(guint key) {
  if (gdk_keyval_to_lower(key) != gdk_keyval_to_upper(key)) return std::nullopt;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (!keymap || !gdk_keymap_get_entries_for_keyval(keymap, key, &keys, &count)) return std::nullopt;
  std::optional<guint> shifted;
  for (gint i = 0; i < count && !shifted; ++i) {
    if (keys[i].level != 0) continue;
    GdkKeymapKey up = keys[i];
    up.level = 1;
    const guint value = gdk_keymap_lookup_key(keymap, &up);
    if (value != 0 && value != key) shifted = value;
  }
  g_free(keys);
  return shifted;
}

// Connects the accelerator `key` + `mods` to the item. Shift with a key that is not a letter arrives as the
// shifted character (Shift+Ctrl+7 comes as Ctrl+Shift+ampersand), which GTK never matches to "7": the item
// listens for that one too, and its label keeps showing the key as the menu names it.
void add_accelerator(GtkWidget* widget, GtkAccelGroup* accelerators, guint key, GdkModifierType mods) {
  const auto shifted = (mods & GDK_SHIFT_MASK) ? shifted_key(key) : std::nullopt;
  if (!shifted) {
    gtk_widget_add_accelerator(widget, "activate", accelerators, key, mods, GTK_ACCEL_VISIBLE);
    return;
  }
  gtk_widget_add_accelerator(widget, "activate", accelerators, key, mods, GtkAccelFlags(0));
  gtk_widget_add_accelerator(widget, "activate", accelerators, *shifted, mods, GtkAccelFlags(0));
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget))), key, mods);
}

// "&" marks a mnemonic in menu texts; GTK spells it "_".
std::string gtk_label(const std::string& text) {
  std::string label;
  for (char c : text) {
    if (c == '&') label += '_';
    else if (c == '_') label += "__";
    else label += c;
  }
  return label;
}

// The About dialog: the program's icon, name and version, one dialog per window (GTK keeps it with its
// parent and presents it again).
void show_about(App& app, GtkWindow* parent) {
  const auto& context = app.impl().context;
  const std::string name = context.name.empty() ? "Tavrin" : context.name;
  gtk_show_about_dialog(parent, "program-name", name.c_str(), "version", context.version.c_str(), "logo",
                        app.impl().icon.get(), nullptr);
}

struct Activation {
  App* app;
  Window* window;  // the window that shows this menu bar
  MenuEntry entry;
};

void run_standard(App& app, Window& window, StandardAction action) {
  auto* view = window.impl().view;
  auto* gtk_window = GTK_WINDOW(window.impl().window);
  switch (action) {
    case StandardAction::about: show_about(app, gtk_window); break;
    case StandardAction::close_window: window.close(); break;
    case StandardAction::quit: app.quit(0); break;
    case StandardAction::undo: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_UNDO); break;
    case StandardAction::redo: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_REDO); break;
    case StandardAction::cut: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_CUT); break;
    case StandardAction::copy: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_COPY); break;
    case StandardAction::paste: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE); break;
    case StandardAction::select_all: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case StandardAction::fullscreen: window.set_fullscreen(!window.is_fullscreen()); break;
    case StandardAction::minimize: gtk_window_iconify(gtk_window); break;
    case StandardAction::zoom:
      if (gtk_window_is_maximized(gtk_window)) gtk_window_unmaximize(gtk_window);
      else gtk_window_maximize(gtk_window);
      break;
  }
}

// Undo, redo and the clipboard act on what has the keyboard focus, which the web view handles itself.
bool is_editing(StandardAction action) {
  switch (action) {
    case StandardAction::undo:
    case StandardAction::redo:
    case StandardAction::cut:
    case StandardAction::copy:
    case StandardAction::paste:
    case StandardAction::select_all: return true;
    default: return false;
  }
}

void on_activate(GtkMenuItem*, gpointer data) {
  const auto& activation = *static_cast<Activation*>(data);
  if (activation.entry.kind == MenuEntry::Kind::standard) {
    run_standard(*activation.app, *activation.window, activation.entry.action);
  } else if (auto* state = state_of(*activation.app); state && state->on_event) {
    state->on_event(activation.entry.id);
  }
}

void forget_widget(GtkWidget* widget, gpointer data) {
  auto& widgets = static_cast<MenuState*>(data)->widgets;
  for (auto it = widgets.begin(); it != widgets.end();) it = it->second == widget ? widgets.erase(it) : std::next(it);
}

GtkWidget* build_menu(App& app, Window& window, MenuState& state, const std::vector<MenuEntry>& entries,
                      GtkAccelGroup* accelerators, bool top_level);

GtkWidget* build_entry(App& app, Window& window, MenuState& state, const MenuEntry& entry, GtkAccelGroup* accelerators) {
  if (entry.kind == MenuEntry::Kind::separator) return gtk_separator_menu_item_new();
  GtkWidget* widget = gtk_menu_item_new_with_mnemonic(gtk_label(entry.text).c_str());
  if (entry.kind == MenuEntry::Kind::submenu) {
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_menu(app, window, state, entry.entries, accelerators, false));
    return widget;
  }
  gtk_widget_set_sensitive(widget, entry.enabled);
  guint key = 0;
  GdkModifierType mods{};
  if (!entry.accelerator.empty() && parse_accelerator(entry.accelerator, key, mods)) {
    if (entry.kind == MenuEntry::Kind::item || !is_editing(entry.action)) {
      add_accelerator(widget, accelerators, key, mods);
    } else {
      // Standard editing keys stay with the web view (the page's editor handles them); the menu
      // only shows them, so a key press never acts twice.
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget))), key, mods);
    }
  }
  auto* activation = new Activation{&app, &window, entry};
  g_signal_connect_data(widget, "activate", G_CALLBACK(on_activate), activation,
                        [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags(0));
  if (entry.kind == MenuEntry::Kind::item) {
    state.widgets.emplace(entry.id, widget);
    g_signal_connect(widget, "destroy", G_CALLBACK(forget_widget), &state);
  }
  return widget;
}

GtkWidget* build_menu(App& app, Window& window, MenuState& state, const std::vector<MenuEntry>& entries,
                      GtkAccelGroup* accelerators, bool top_level) {
  GtkWidget* menu = top_level ? gtk_menu_bar_new() : gtk_menu_new();
  if (!top_level) gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
  for (const auto& entry : entries) {
    // A submenu with nothing in it (Help, on this platform) would open empty: it is not shown.
    if (entry.kind == MenuEntry::Kind::submenu && entry.entries.empty()) continue;
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_entry(app, window, state, entry, accelerators));
  }
  return menu;
}

}  // namespace

MenuEntry MenuEntry::item(std::string id, std::string text, bool enabled, std::string accelerator) {
  MenuEntry entry;
  entry.kind = Kind::item;
  entry.id = std::move(id);
  entry.text = std::move(text);
  entry.enabled = enabled;
  entry.accelerator = std::move(accelerator);
  return entry;
}

MenuEntry MenuEntry::separator() {
  MenuEntry entry;
  entry.kind = Kind::separator;
  return entry;
}

std::vector<MenuEntry> standard_menu_bar(const std::string& product_name) {
  using A = StandardAction;
  return {
      submenu(product_name, {standard(A::about, "About " + product_name), MenuEntry::separator(),
                             standard(A::quit, "Quit " + product_name, "Cmd+Q")}),
      submenu("File", {standard(A::close_window, "Close Window", "Cmd+W")}),
      submenu("Edit", {standard(A::undo, "Undo", "Cmd+Z"), standard(A::redo, "Redo", "Cmd+Shift+Z"),
                       MenuEntry::separator(), standard(A::cut, "Cut", "Cmd+X"), standard(A::copy, "Copy", "Cmd+C"),
                       standard(A::paste, "Paste", "Cmd+V"), standard(A::select_all, "Select All", "Cmd+A")}),
      submenu("View", {standard(A::fullscreen, "Toggle Full Screen")}),
      submenu("Window", {standard(A::minimize, "Minimize", "Cmd+M"), standard(A::zoom, "Zoom")}),
      submenu("Help", {}),
  };
}

void set_menu_bar(App& app, std::vector<MenuEntry> entries, MenuEventHandler on_event) {
  auto state = std::make_shared<MenuState>();
  state->entries = std::move(entries);
  state->on_event = std::move(on_event);
  app.impl().states[std::type_index(typeid(MenuState))] = std::move(state);
}

const std::vector<MenuEntry>* menu_bar(App& app) {
  auto* state = state_of(app);
  return state ? &state->entries : nullptr;
}

void set_items_enabled(App& app, const std::function<bool(const std::string&)>& matches, bool enabled) {
  auto* state = state_of(app);
  if (!state) return;
  for (auto& top : state->entries) {
    if (top.kind != MenuEntry::Kind::submenu) continue;
    for (auto& entry : top.entries) {
      if (entry.kind == MenuEntry::Kind::item && matches(entry.id)) entry.enabled = enabled;
    }
  }
  for (auto& [id, widget] : state->widgets) {
    if (matches(id)) gtk_widget_set_sensitive(widget, enabled);
  }
}

bool activate_menu_item(App& app, const std::string& id) {
  auto* state = state_of(app);
  if (!state) return false;
  auto [first, last] = state->widgets.equal_range(id);
  for (auto it = first; it != last; ++it) {
    if (gtk_widget_is_sensitive(it->second)) {
      gtk_menu_item_activate(GTK_MENU_ITEM(it->second));
      return true;
    }
  }
  return false;
}

void attach_content(App& app, Window& window, GtkWidget* view) {
  auto* gtk_window = GTK_WINDOW(window.impl().window);
  auto* state = state_of(app);
  if (!state) {
    gtk_container_add(GTK_CONTAINER(gtk_window), view);
    return;
  }
  GtkAccelGroup* accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(gtk_window, accelerators);
  g_object_unref(accelerators);  // the window holds it
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), build_menu(app, window, *state, state->entries, accelerators, true), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(gtk_window), box);
}

}  // namespace tavrin::shell
