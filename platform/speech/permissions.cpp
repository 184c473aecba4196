// The two permission prompts and the privacy-settings link of the speech stand-in.
#include <glib.h>

#include <chrono>
#include <fstream>

#include "speech/main_queue.h"
#include "speech/recognizer.h"
#include "speech/speech_settings.h"

namespace tavrin::platform::speech {
namespace {

// A prompt stays open for the configured time, then answers with the configured choice.
void answer_prompt(bool choice, std::function<void(bool)> answer) {
  const auto delay = std::chrono::milliseconds(prompt_delay_ms());
  if (delay.count() == 0) {
    post_to_main([choice, answer = std::move(answer)] { answer(choice); });
    return;
  }
  // The timer keeps itself alive until it has fired.
  auto holder = std::make_shared<std::shared_ptr<Timer>>();
  *holder = after(delay, [holder, choice, answer = std::move(answer)]() mutable {
    auto keep = std::move(*holder);
    answer(choice);
  });
}

}  // namespace

bool speech_recognition_authorized() { return speech_recognition_allowed(); }

void request_speech_authorization(std::function<void(bool)> answer) {
  answer_prompt(speech_recognition_allowed(), std::move(answer));
}

void request_microphone_access(std::function<void(bool)> answer) {
  answer_prompt(microphone_allowed(), std::move(answer));
}

bool open_privacy_settings(const std::string& anchor) {
  if (const auto log = settings_log_path()) {
    std::ofstream out(*log, std::ios::app);
    out << "privacy:" << anchor << '\n';
    return static_cast<bool>(out);
  }
  // The desktop's own settings program at its privacy page, started without a shell.
  gchar* program = g_find_program_in_path("gnome-control-center");
  if (program == nullptr) return false;
  gchar* argv[] = {program, const_cast<gchar*>("privacy"), nullptr};
  const gboolean started = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr);
  g_free(program);
  return started != FALSE;
}

}  // namespace tavrin::platform::speech
