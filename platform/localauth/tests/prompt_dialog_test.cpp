/*
 * Shows the real GTK prompt and presses its buttons from code, checking the labels and the answer
 * that comes back. Each case sets the titles on a new context, starts an evaluation, and runs the
 * main loop by hand until the dialog is visible. It then sends a response and runs the loop again
 * so that the answer can arrive. Without a display the tests are skipped.
 */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <optional>

#include "platform/localauth/service.h"

namespace tavrin::platform::localauth {
namespace {

// Finds the visible dialog by its widget name. Freeing the list leaves the windows alone, since
// GTK owns them.
GtkDialog* find_prompt() {
  GList* windows = gtk_window_list_toplevels();
  GtkDialog* found = nullptr;
  for (GList* w = windows; w != nullptr; w = w->next) {
    if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)) &&
        g_strcmp0(gtk_widget_get_name(GTK_WIDGET(w->data)), "tavrin-touch-id-prompt") == 0)
      found = GTK_DIALOG(w->data);
  }
  g_list_free(windows);
  return found;
}

// Runs the main loop until the prompt is on screen; the test then answers it like a person would.
GtkDialog* wait_for_prompt() {
  // Pending events are drained before each look, then a millisecond of sleep follows. After 2000
  // tries, at least two seconds, the caller gets null instead of hanging.
  for (int i = 0; i < 2000; ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {}
    if (GtkDialog* d = find_prompt()) return d;
    g_usleep(1000);
  }
  return nullptr;
}

// The buttons' labels: cancel, fallback (when shown), confirm.
std::string button_labels(GtkDialog* dialog) {
  std::string labels;
  // Responses are read as 2, 3, 1 to match the expected texts; a button that isn't there is left
  // out, so two buttons give "Cancel|Use Touch ID|".
  for (int response : {2, 3, 1}) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
    if (button != nullptr) labels += std::string(gtk_button_get_label(GTK_BUTTON(button))) + "|";
  }
  return labels;
}

class PromptDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }
};

TEST_F(PromptDialog, EachButtonAnswersWithItsOutcomeAndTheGivenTitles) {
  struct Case {
    std::optional<std::string> title;
    std::optional<std::string> fallback;
    int response;
    const char* labels;
    std::optional<bool> value;
    std::int64_t code;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 1, "Cancel|Use Touch ID|", true, 0},
      {"Enter password", std::nullopt, 2, "Enter password|Use Touch ID|", std::nullopt, codes::user_cancel},
      {std::nullopt, std::nullopt, GTK_RESPONSE_DELETE_EVENT, "Cancel|Use Touch ID|", std::nullopt,
       codes::user_cancel},
      // A fallback title shows a third button, which answers a user fallback; an empty one hides it.
      {std::nullopt, "Use password", 3, "Cancel|Use password|Use Touch ID|", std::nullopt, codes::user_fallback},
      {std::nullopt, "", 1, "Cancel|Use Touch ID|", true, 0},
  };
  Service service(Profile{});  // nothing scripted: a person answers
  for (const Case& c : cases) {
    SCOPED_TRACE(c.response);
    auto context = service.new_context();
    context->set_localized_cancel_title(c.title);
    context->set_localized_fallback_title(c.fallback);
    std::optional<Answer> answer;
    context->evaluate_policy(policies::biometrics, "Unlock your library", [&](Answer a) { answer = a; });
    GtkDialog* dialog = wait_for_prompt();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(button_labels(dialog), c.labels);
    gtk_dialog_response(dialog, c.response);
    // Whatever the response queued on the main loop must run before the answer is checked.
    while (g_main_context_iteration(nullptr, FALSE)) {}
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->value, c.value);
    EXPECT_EQ(answer->error ? answer->error->code : 0, c.code);
  }
}

}  // namespace
}  // namespace tavrin::platform::localauth
