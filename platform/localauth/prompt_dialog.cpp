/*
 * Asks a person to confirm or refuse a prompt in a GTK dialog and turns the response into an
 * Answer. The request travels to the main thread as one heap-allocated PendingPrompt, which the
 * dialog owns once it is built. The response signal answers through the stored completion; the end
 * of the dialog frees the request and answers only if nothing did before.
 */
#include "platform/localauth/prompt_dialog.h"

#include <memory>
#include <utility>

#include <gtk/gtk.h>

namespace tavrin::platform::localauth {
namespace {

// GTK keeps the negative response codes for itself, so these stay positive.
constexpr int kConfirm = 1;
constexpr int kCancel = 2;
constexpr int kFallback = 3;

struct PendingPrompt {
  Prompt prompt;
  Completion done;
};

// Called when the dialog goes: a dialog destroyed before anyone answered was cancelled by the system.
void finish_pending(gpointer data) {
  std::unique_ptr<PendingPrompt> pending(static_cast<PendingPrompt*>(data));
  if (pending->done) pending->done(Answer{std::nullopt, platform_error(codes::system_cancel)});
}

void on_response(GtkDialog* dialog, int response, gpointer data) {
  // Taking the completion out before the destroy leaves it empty for finish_pending, which would
  // otherwise add a system cancel to the person's answer.
  Completion done = std::exchange(static_cast<PendingPrompt*>(data)->done, nullptr);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (!done) return;
  if (response == kConfirm) done(Answer{true, std::nullopt});
  else if (response == kFallback) done(Answer{std::nullopt, platform_error(codes::user_fallback)});
  else done(Answer{std::nullopt, platform_error(codes::user_cancel)});
}

gboolean show_on_main_thread(gpointer data) {
  // Owns the request until release() below, so the early return without a display frees it.
  std::unique_ptr<PendingPrompt> pending(static_cast<PendingPrompt*>(data));
  if (gdk_display_get_default() == nullptr) {
    pending->done(Answer{std::nullopt, platform_error(codes::not_interactive)});
    return G_SOURCE_REMOVE;
  }
  const std::string& cancel = pending->prompt.cancel_title.value_or("Cancel");
  GtkWidget* dialog = gtk_dialog_new_with_buttons("Touch ID", nullptr, GTK_DIALOG_MODAL, cancel.c_str(), kCancel,
                                                  "Use Touch ID", kConfirm, nullptr);
  gtk_widget_set_name(dialog, "tavrin-touch-id-prompt");
  // A fallback title shows the fallback button; an empty one hides it, as no title does.
  if (const auto& fallback = pending->prompt.fallback_title; fallback && !fallback->empty())
    gtk_dialog_add_button(GTK_DIALOG(dialog), fallback->c_str(), kFallback);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  GtkWidget* icon = gtk_image_new_from_icon_name("fingerprint", GTK_ICON_SIZE_DIALOG);
  GtkWidget* label = gtk_label_new(pending->prompt.reason.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
  gtk_container_set_border_width(GTK_CONTAINER(area), 16);
  gtk_box_pack_start(GTK_BOX(area), icon, FALSE, FALSE, 8);
  gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 8);
  // A closed window answers like the cancel button; the completion is called exactly once.
  PendingPrompt* owned = pending.release();
  g_object_set_data_full(G_OBJECT(dialog), "tavrin-pending-prompt", owned, finish_pending);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), owned);
  // Showing does not wait for the person: the answer comes later through the response signal, and
  // this callback runs just once.
  gtk_widget_show_all(dialog);
  return G_SOURCE_REMOVE;
}

}  // namespace

void present_prompt_dialog(const Prompt& prompt, Completion done) {
  auto pending = std::make_unique<PendingPrompt>(PendingPrompt{prompt, std::move(done)});
  // Runs the callback at once when the calling thread owns the default main context, so without a
  // display `done` can be called before this returns.
  g_main_context_invoke(nullptr, show_on_main_thread, pending.release());
}

}  // namespace tavrin::platform::localauth
