#pragma once
// Settings of the speech stand-in, read from the environment: the person's answers to the two
// permission prompts, and the test modes (a WAV file in place of the microphone, a scripted
// recogniser, a time scale for the long limits).

#include <optional>
#include <string>

namespace tavrin::platform::speech {

/// The answer to the speech-recognition prompt: TAVRIN_SPEECH_RECOGNITION_ACCESS "no" refuses,
/// anything else (or nothing) allows.
bool speech_recognition_allowed();

/// The answer to the microphone prompt: TAVRIN_MICROPHONE_ACCESS "no" refuses, anything else allows.
bool microphone_allowed();

/// How long a permission prompt stays open before it is answered (TAVRIN_TEST_SPEECH_PROMPT_MS, default 0).
int prompt_delay_ms();

/// A WAV file that stands in for the microphone (TAVRIN_TEST_SPEECH_WAV), if set.
std::optional<std::string> wav_input_path();

/// A scripted recogniser's JSON script (TAVRIN_TEST_SPEECH_SCRIPT), if set.
std::optional<std::string> script_path();

/// Divides every timer of the speech services (TAVRIN_TEST_SPEECH_TIME_SCALE, default 1, at least 1).
double speech_time_scale();

/// A file that records privacy-settings links instead of opening them (TAVRIN_TEST_SPEECH_SETTINGS_LOG).
std::optional<std::string> settings_log_path();

}  // namespace tavrin::platform::speech
