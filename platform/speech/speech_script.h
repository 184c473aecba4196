#pragma once
// The scripted recogniser's script (internal to the speech stand-in): which locales exist, what
// the audio input looks like and what a recognition answers, and when.

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

#include "speech/recognizer.h"

namespace tavrin::platform::speech {

/// The script set for tests, read fresh on every call; nullopt when none is set.
std::optional<nlohmann::json> load_speech_script();

/// A recogniser that answers from `script` (its "results", then "atEnd" once the audio ended).
std::shared_ptr<SpeechRecognizer> scripted_recognizer(const nlohmann::json& script, const std::string& locale);

/// The pocketsphinx recogniser for US English.
std::shared_ptr<SpeechRecognizer> pocketsphinx_recognizer();

/// True when the pocketsphinx US English model is installed.
bool pocketsphinx_model_installed();

}  // namespace tavrin::platform::speech
