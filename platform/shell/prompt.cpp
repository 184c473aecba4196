/*
 * Shows modal GTK message dialogs and turns the answer into a bool. For a task, ask posts the
 * dialog to the main thread and blocks on a future that on_response fulfils; ask_before_start
 * instead runs the dialog's own loop on the calling thread. Both build the dialog through
 * show_prompt. Only GTK_RESPONSE_ACCEPT counts as yes, so closing the window gives false.
 */
#include "prompt.h"

#include "app_impl.h"
#include "main_thread.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>

namespace tavrin::shell {
namespace {

#if TAVRIN_TEST_BUILD
// seam (test builds only, off unless set): TAVRIN_TEST_DIALOG_ANSWERS lists answers
// ("confirm" or "cancel", comma separated) given to the shown dialogs in turn, and
// TAVRIN_TEST_DIALOG_LOG names a file that gets one line per dialog shown.
std::optional<bool> scripted_answer(const Prompt& prompt) {
  // The lock keeps two tasks asking at once from taking the same answer; next lasts for the whole
  // process.
  static std::mutex mutex;
  static std::size_t next = 0;
  std::lock_guard lock(mutex);
  if (const char* log = std::getenv("TAVRIN_TEST_DIALOG_LOG"); log && *log) {
    std::ofstream(log, std::ios::app) << prompt.title << '\t' << prompt.message << '\t' << prompt.confirm_label << '\t'
                                      << prompt.cancel_label.value_or("") << '\t'
                                      << (prompt.kind == Prompt::Kind::error ? "error" : "info") << '\n';
  }
  const char* answers = std::getenv("TAVRIN_TEST_DIALOG_ANSWERS");
  if (!answers) return std::nullopt;
  std::string list = answers;
  std::size_t start = 0;
  // With "confirm,cancel" and next at 1, the first pass skips "confirm" and moves start to 8; the
  // second finds no comma, takes "cancel", raises next to 2 and returns false. A third dialog runs
  // off the list and gets no scripted answer.
  for (std::size_t index = 0; start <= list.size(); ++index) {
    const auto comma = list.find(',', start);
    const std::string answer = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (index == next) {
      ++next;
      return answer == "confirm";
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return std::nullopt;
}
#endif

// Travels as a raw pointer through the signal's user data: ask releases it and on_response deletes
// it.
struct Pending {
  std::promise<bool> answer;
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  pending->answer.set_value(response == GTK_RESPONSE_ACCEPT);
}

// The dialog of `prompt`, shown; a scripted answer arrives a moment later, as a click would.
GtkWidget* show_prompt(const Prompt& prompt, std::optional<bool> scripted) {
  // The "%s" formats keep percent signs in the texts from being read as format directives.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                             prompt.kind == Prompt::Kind::error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_NONE, "%s", prompt.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", prompt.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), prompt.title.c_str());
  if (prompt.cancel_label) gtk_dialog_add_button(GTK_DIALOG(dialog), prompt.cancel_label->c_str(), GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), prompt.confirm_label.c_str(), GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_widget_show_all(dialog);
  if (scripted) {
    // The delay lets the caller connect its handler or enter gtk_dialog_run first, since both
    // happen after this function returns.
    g_timeout_add(300, [](gpointer data) -> gboolean {
      auto* target = static_cast<std::pair<GtkWidget*, bool>*>(data);
      gtk_dialog_response(GTK_DIALOG(target->first), target->second ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_REJECT);
      delete target;
      return G_SOURCE_REMOVE;
    }, new std::pair<GtkWidget*, bool>(dialog, *scripted));
  }
  return dialog;
}

std::optional<bool> scripted_answer_of(const Prompt& prompt) {
#if TAVRIN_TEST_BUILD
  return scripted_answer(prompt);
#else
  (void)prompt;
  return std::nullopt;
#endif
}

}  // namespace

bool ask(App&, const Prompt& prompt) {
  auto pending = std::make_unique<Pending>();
  // Taken before the release below, because on_response may delete the promise as soon as the
  // lambda is posted.
  auto answered = pending->answer.get_future();
  const auto scripted = scripted_answer_of(prompt);
  post_to_main([&prompt, pending = pending.release(), scripted]() mutable {
    g_signal_connect(show_prompt(prompt, scripted), "response", G_CALLBACK(on_response), pending);
  });
  return answered.get();  // `prompt` outlives the dialog's construction: we wait here
}

bool ask_before_start(const Prompt& prompt) {
  if (!gtk_init_check(nullptr, nullptr)) return false;  // no display: the caller's line on standard error is all
  GtkWidget* dialog = show_prompt(prompt, scripted_answer_of(prompt));
  // gtk_dialog_run does not destroy the dialog when a button ends it, so that is done here.
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response == GTK_RESPONSE_ACCEPT;
}

}  // namespace tavrin::shell
