#include "foreground.h"

#include "app_impl.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavrin::shell {
namespace {

// How long a lost focus must stay lost before it counts: a dialog of the program's own (a file chooser,
// the Touch ID stand-in, a message) takes the focus a moment after its window gave it up.
constexpr guint settle_ms = 200;

// Lives on the GTK window as object data, so it goes with the window.
struct Watch {
  App* app;
  std::string label;
  GtkWidget* widget;
  std::function<void(Window&, Foreground)> changed;
  bool iconified = false;
  Foreground reported = Foreground::active;
  guint settling = 0;  ///< the timer that confirms a lost focus, or 0

  ~Watch() {
    if (settling != 0) g_source_remove(settling);
  }
};

constexpr const char* watch_key = "tavrin-foreground-watch";

// Another window of this process that has the keyboard focus: the program is still in front.
GtkWindow* other_active_window(GtkWidget* self) {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = toplevels; item != nullptr && found == nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (GTK_WIDGET(window) != self && gtk_window_is_active(window)) found = window;
  }
  g_list_free(toplevels);
  return found;
}

Foreground current(const Watch& watch) {
  if (watch.iconified) return Foreground::background;
  const bool in_front = gtk_window_is_active(GTK_WINDOW(watch.widget)) || other_active_window(watch.widget) != nullptr;
  return in_front ? Foreground::active : Foreground::inactive;
}

void settle(Watch& watch);

void on_other_active(GtkWindow*, GParamSpec*, gpointer widget) {
  if (auto* watch = static_cast<Watch*>(g_object_get_data(G_OBJECT(widget), watch_key))) settle(*watch);
}

// The watch follows the focus of the program's window that holds it, so leaving the program from a
// dialog counts as leaving it. The handler goes with the watched window.
void follow(Watch& watch, GtkWindow* other) {
  const std::string key = "tavrin-foreground-follows-" + std::to_string(reinterpret_cast<std::uintptr_t>(watch.widget));
  if (g_object_get_data(G_OBJECT(other), key.c_str()) != nullptr) return;
  g_object_set_data(G_OBJECT(other), key.c_str(), GINT_TO_POINTER(1));
  g_signal_connect_object(other, "notify::is-active", G_CALLBACK(on_other_active), watch.widget, GConnectFlags(0));
}

void report(Watch& watch) {
  if (watch.settling != 0) g_source_remove(watch.settling);
  watch.settling = 0;
  if (GtkWindow* other = other_active_window(watch.widget)) follow(watch, other);
  const Foreground now = current(watch);
  if (now == watch.reported) return;
  watch.reported = now;
  // The Window is looked up again: GTK may still signal while the registry drops it.
  Window* window = watch.app->window(watch.label);
  if (window && window->impl().window == watch.widget) watch.changed(*window, now);
}

// A return to the front is reported at once; a departure once it has lasted the settle time.
void settle(Watch& watch) {
  if (current(watch) != Foreground::inactive) {
    report(watch);
    return;
  }
  if (watch.settling != 0) g_source_remove(watch.settling);
  watch.settling = g_timeout_add(settle_ms, [](gpointer data) -> gboolean {
    auto& settled = *static_cast<Watch*>(data);
    settled.settling = 0;
    report(settled);
    return G_SOURCE_REMOVE;
  }, &watch);
}

void on_active(GtkWindow*, GParamSpec*, gpointer data) { settle(*static_cast<Watch*>(data)); }

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  watch.iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  report(watch);
  return FALSE;
}

}  // namespace

std::string_view foreground_name(Foreground state) {
  switch (state) {
    case Foreground::active: return "active";
    case Foreground::inactive: return "inactive";
    case Foreground::background: return "background";
  }
  return "active";
}

void watch_foreground(Window& window, std::function<void(Window&, Foreground)> changed) {
  auto* widget = window.impl().window;
  auto watch = std::make_unique<Watch>(Watch{window.impl().app, window.label(), widget, std::move(changed)});
  watch->reported = current(*watch);
  auto* data = watch.get();
  g_object_set_data_full(G_OBJECT(widget), watch_key, watch.release(), [](gpointer p) { delete static_cast<Watch*>(p); });
  g_signal_connect(widget, "notify::is-active", G_CALLBACK(on_active), data);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(on_state), data);
}

}  // namespace tavrin::shell
