/*
 * Reads each setting from the environment on every call and caches nothing, so a changed variable
 * counts from the next call. An empty variable is the same as an unset one.
 */
#include "speech/speech_settings.h"

#include <cstdlib>
#include <string_view>

namespace tavrin::platform::speech {
namespace {

std::optional<std::string> setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Only the exact text "no" refuses; "No" still allows.
bool allowed(const char* name) { return setting(name).value_or("yes") != "no"; }

}  // namespace

bool speech_recognition_allowed() { return allowed("TAVRIN_SPEECH_RECOGNITION_ACCESS"); }

bool microphone_allowed() { return allowed("TAVRIN_MICROPHONE_ACCESS"); }

int prompt_delay_ms() {
  const auto value = setting("TAVRIN_TEST_SPEECH_PROMPT_MS");
  // atoi gives 0 for text that is no number, and "-5" is raised to 0.
  return value ? std::max(0, std::atoi(value->c_str())) : 0;
}

std::optional<std::string> wav_input_path() { return setting("TAVRIN_TEST_SPEECH_WAV"); }

std::optional<std::string> script_path() { return setting("TAVRIN_TEST_SPEECH_SCRIPT"); }

double speech_time_scale() {
  const auto value = setting("TAVRIN_TEST_SPEECH_TIME_SCALE");
  const double scale = value ? std::atof(value->c_str()) : 1.0;
  // Written so that NaN fails the comparison too and becomes 1.0, as 0.5 does.
  return scale >= 1.0 ? scale : 1.0;
}

std::optional<std::string> settings_log_path() { return setting("TAVRIN_TEST_SPEECH_SETTINGS_LOG"); }

}  // namespace tavrin::platform::speech
