// The foreground watch on a real GTK window of the shell: focus and iconify events, as the display server
// would deliver them, reach the watch through GTK's own event handling.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/app_impl.h"
#include "shell/foreground.h"

namespace tavrin::shell {
namespace {

void deliver(GdkEvent* event) {
  gtk_main_do_event(event);
  gdk_event_free(event);
  while (g_main_context_iteration(nullptr, FALSE)) {}
}

void focus(GtkWidget* window, bool in) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = in;
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  deliver(event);
}

void iconify(GtkWidget* window, bool iconified) {
  GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
  event->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->window_state.send_event = TRUE;
  event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
  event->window_state.new_window_state = iconified ? GDK_WINDOW_STATE_ICONIFIED : GdkWindowState(0);
  deliver(event);
}

// Runs the main loop for longer than a lost focus takes to count.
void settle() {
  const gint64 until = g_get_monotonic_time() + 400 * 1000;
  while (g_get_monotonic_time() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {}
    g_usleep(10 * 1000);
  }
}

class ForegroundWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    profile_ = std::filesystem::temp_directory_path() / ("tavrin-foreground-" + std::to_string(::getpid()));
    setenv("TAVRIN_DATA_DIR", profile_.c_str(), 1);
    app_ = Builder().build(ShellContext{"com.holbek.tavrin.test", nullptr, nullptr, std::nullopt, "Tavrin", "1.0.0"});
  }
  void TearDown() override {
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(profile_, ignored);
  }

  std::filesystem::path profile_;
  std::unique_ptr<App> app_;
};

TEST_F(ForegroundWatch, ReportsEachChangeOfFocusAndIconificationOnce) {
  WindowOptions options;
  options.label = "main";
  options.url = "about:blank";
  Window& window = app_->create_window(options);
  GtkWidget* widget = window.impl().window;
  std::vector<std::string> seen;
  watch_foreground(window, [&](Window& reported, Foreground state) {
    EXPECT_EQ(&reported, &window);
    seen.emplace_back(foreground_name(state));
  });
  const bool starts_active = gtk_window_is_active(GTK_WINDOW(widget));

  focus(widget, true);
  focus(widget, true);   // no change, no report
  focus(widget, false);
  settle();
  iconify(widget, true);
  focus(widget, true);   // focused but iconified: still in the background
  iconify(widget, false);

  std::vector<std::string> expected = {"active", "inactive", "background", "active"};
  if (starts_active) expected.erase(expected.begin());
  EXPECT_EQ(seen, expected);

  // Nothing reaches the callback once the window is gone.
  gtk_widget_destroy(widget);
  while (g_main_context_iteration(nullptr, FALSE)) {}
  EXPECT_EQ(app_->window("main"), nullptr);
  EXPECT_EQ(seen.size(), expected.size());
}

TEST_F(ForegroundWatch, ADialogOfTheProgramIsNotTheBackgroundButLeavingFromItIs) {
  WindowOptions options;
  options.label = "main";
  options.url = "about:blank";
  Window& window = app_->create_window(options);
  GtkWidget* widget = window.impl().window;
  // A dialog of the program's own over the window, as the file chooser and the Touch ID stand-in are.
  GtkWidget* dialog = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(widget));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show(dialog);
  focus(widget, true);
  settle();
  std::vector<std::string> seen;
  watch_foreground(window, [&](Window&, Foreground state) { seen.emplace_back(foreground_name(state)); });

  focus(widget, false);  // the dialog takes the focus a moment later
  focus(dialog, true);
  settle();
  EXPECT_EQ(seen, std::vector<std::string>{});

  focus(dialog, false);  // the writer went to another program
  settle();
  EXPECT_EQ(seen, std::vector<std::string>{"inactive"});

  focus(dialog, true);
  EXPECT_EQ(seen, (std::vector<std::string>{"inactive", "active"}));
  gtk_widget_destroy(dialog);
  focus(widget, true);
  settle();
  EXPECT_EQ(seen, (std::vector<std::string>{"inactive", "active"}));
}

}  // namespace
}  // namespace tavrin::shell
