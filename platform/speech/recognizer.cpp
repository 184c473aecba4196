/*
 * Chooses the recogniser for a locale: a configured script replaces pocketsphinx both for the list
 * of locales and for the object built from it.
 */
#include <algorithm>

#include "speech/recognizer.h"
#include "speech/speech_script.h"

namespace tavrin::platform::speech {
namespace {

std::string with_underscores(std::string locale) {
  std::replace(locale.begin(), locale.end(), '-', '_');
  return locale;
}

}  // namespace

std::vector<std::string> SpeechRecognizer::supported_locales() {
  if (const auto script = load_speech_script()) return script->value("locales", std::vector<std::string>{});
  // Only languages with an installed model are offered.
  if (pocketsphinx_model_installed()) return {"en_US"};
  return {};
}

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::create(const std::string& locale) {
  // Only the caller's spelling is normalised: "en-US" becomes "en_US" here, while a script's own
  // locales are compared as written and so need the underscore to match.
  const std::string wanted = with_underscores(locale);
  const auto locales = supported_locales();
  if (std::find(locales.begin(), locales.end(), wanted) == locales.end()) return nullptr;
  if (const auto script = load_speech_script()) return scripted_recognizer(*script, wanted);
  return pocketsphinx_recognizer();
}

}  // namespace tavrin::platform::speech
