/*
 * Turns a locale into a catalogue language, looks up that language's texts and fills the offered
 * version into the offer.
 */
#include "direct_updates/prompt_catalogue.h"

#include <nlohmann/json.hpp>

#include <array>

namespace tavrin::direct_updates {

std::string prompt_language(const std::optional<std::string>& locale) {
  if (!locale) return "en";
  // A bare "ko" has no separator: find_first_of gives npos and substr keeps the whole text.
  std::string language = locale->substr(0, locale->find_first_of("-_"));
  if (language == "zh") {
    static constexpr std::array<std::string_view, 3> traditional{"TW", "HK", "Hant"};
    for (const auto marker : traditional) {
      if (locale->find(marker) != std::string::npos) return "zh-Hant";
    }
  }
  return language;
}

PromptTexts prompt_texts(const std::string& language) {
  const auto catalogue = nlohmann::json::parse(prompt_catalogue);
  const auto entry = catalogue.contains(language) ? catalogue.at(language) : catalogue.at("en");
  return {entry.at("available"), entry.at("install"), entry.at("later"), entry.at("failed")};
}

std::string offer_message(const PromptTexts& texts, const std::string& version) {
  std::string message = texts.available;
  static constexpr std::string_view placeholder = "{version}";
  // The search resumes after the inserted version, so text just put in is not scanned again and
  // the loop ends even if the version itself contains the placeholder.
  for (auto at = message.find(placeholder); at != std::string::npos; at = message.find(placeholder, at + version.size()))
    message.replace(at, placeholder.size(), version);
  return message;
}

}  // namespace tavrin::direct_updates
