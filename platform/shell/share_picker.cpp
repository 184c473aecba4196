/*
 * Shows a popover with two actions for one URL, at the centre of a window's content.
 * show_share_picker finds the window, builds the popover and records it in open_picker, which
 * blocks a second one. Either button acts on the shared Choice and pops the popover down; the
 * "closed" signal then leads to picker_closed, which clears open_picker and destroys the widget.
 */
#include "shell/share_picker.h"

#include <gtk/gtk.h>

#include "system/open_url.h"
#include "system/preferred_languages.h"

namespace tavrin::shell {
namespace {

// The picker that is open, if any: at most one at a time.
GtkWidget* open_picker = nullptr;

struct Labels {
  const char* copy;
  const char* open;
};

// The services' names follow the desktop's language, as a system picker's would.
Labels service_labels() {
  // Only the first language counts: "en" followed by "ko" still gives the English labels.
  const auto languages = system::preferred_languages();
  const std::string first = languages.empty() ? "" : languages.front();
  if (first.starts_with("ko")) return {"링크 복사", "브라우저에서 열기"};
  return {"Copy Link", "Open in Browser"};
}

// Prefers the active window, else the oldest visible one. Windows without a child are skipped
// because the popover is attached to that child.
GtkWindow* anchor_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* key = nullptr;
  GtkWindow* first = nullptr;
  for (GList* it = windows; it != nullptr; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL || !gtk_widget_get_visible(GTK_WIDGET(window))) continue;
    if (gtk_bin_get_child(GTK_BIN(window)) == nullptr) continue;
    if (gtk_window_is_active(window) && key == nullptr) key = window;
    // The list runs newest first: the last one seen is the application's first window.
    first = window;
  }
  g_list_free(windows);
  return key != nullptr ? key : first;
}

// Owned by the popover's object data; the button handlers only borrow it.
struct Choice {
  std::string url;
  GtkWidget* popover;
};

void copy_link(GtkButton*, gpointer data) {
  auto* choice = static_cast<Choice*>(data);
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), choice->url.c_str(), -1);
  gtk_popover_popdown(GTK_POPOVER(choice->popover));
}

void open_in_browser(GtkButton*, gpointer data) {
  auto* choice = static_cast<Choice*>(data);
  // A failure is only printed, and the picker closes all the same.
  if (auto error = system::open_url(choice->url)) g_printerr("Share picker could not open the browser: %s\n", error->c_str());
  gtk_popover_popdown(GTK_POPOVER(choice->popover));
}

void picker_closed(GtkPopover* popover, gpointer) {
  // Cleared at once, so a new picker can open before the idle callback destroys this one.
  if (open_picker == GTK_WIDGET(popover)) open_picker = nullptr;
  // Destroyed once idle: the closing signal is still being delivered to it.
  g_idle_add([](gpointer widget) -> gboolean {
    gtk_widget_destroy(GTK_WIDGET(widget));
    return G_SOURCE_REMOVE;
  }, popover);
}

GtkWidget* service_button(const char* label, GCallback on_click, Choice* choice) {
  GtkWidget* button = gtk_model_button_new();
  g_object_set(button, "text", label, nullptr);
  g_signal_connect(button, "clicked", on_click, choice);
  return button;
}

}  // namespace

bool show_share_picker(const std::string& url) {
  if (open_picker != nullptr || gdk_display_get_default() == nullptr) return false;
  GtkWindow* window = anchor_window();
  if (window == nullptr) return false;
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));

  GtkWidget* popover = gtk_popover_new(content);
  gtk_widget_set_name(popover, "tavrin-share-picker");
  auto* choice = new Choice{url, popover};
  // Ties the choice's lifetime to the popover, so it is still there whenever one of the popover's
  // buttons is clicked.
  g_object_set_data_full(G_OBJECT(popover), "tavrin-share-choice", choice, [](gpointer data) { delete static_cast<Choice*>(data); });

  const Labels labels = service_labels();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_set_border_width(GTK_CONTAINER(box), 8);
  GtkWidget* copy = service_button(labels.copy, G_CALLBACK(copy_link), choice);
  gtk_box_pack_start(GTK_BOX(box), copy, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), service_button(labels.open, G_CALLBACK(open_in_browser), choice), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(popover), box);

  GtkAllocation bounds;
  gtk_widget_get_allocation(content, &bounds);
  // Relative to the content widget, so the allocation's own x and y are left out: 800 by 600 gives
  // the point 400, 300.
  const GdkRectangle centre{bounds.width / 2, bounds.height / 2, 1, 1};
  gtk_popover_set_pointing_to(GTK_POPOVER(popover), &centre);
  gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
  gtk_popover_set_modal(GTK_POPOVER(popover), TRUE);
  g_signal_connect(popover, "closed", G_CALLBACK(picker_closed), nullptr);

  open_picker = popover;
  // Shows only the box and its buttons; the popover itself appears through gtk_popover_popup.
  gtk_widget_show_all(box);
  gtk_popover_popup(GTK_POPOVER(popover));
  gtk_widget_grab_focus(copy);
  return true;
}

}  // namespace tavrin::shell
