#include "foreground.h"

#include "app_impl.h"

#include <memory>
#include <string>

namespace tavrin::shell {
namespace {

// Lives on the GTK window as object data, so it goes with the window.
struct Watch {
  App* app;
  std::string label;
  GtkWidget* widget;
  std::function<void(Window&, Foreground)> changed;
  bool iconified = false;
  Foreground reported = Foreground::active;
};

constexpr const char* watch_key = "tavrin-foreground-watch";

Foreground current(const Watch& watch) {
  if (watch.iconified) return Foreground::background;
  return gtk_window_is_active(GTK_WINDOW(watch.widget)) ? Foreground::active : Foreground::inactive;
}

void report(Watch& watch) {
  const Foreground now = current(watch);
  if (now == watch.reported) return;
  watch.reported = now;
  // The Window is looked up again: GTK may still signal while the registry drops it.
  Window* window = watch.app->window(watch.label);
  if (window && window->impl().window == watch.widget) watch.changed(*window, now);
}

void on_active(GtkWindow*, GParamSpec*, gpointer data) { report(*static_cast<Watch*>(data)); }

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
