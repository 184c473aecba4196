#pragma once
// The update prompt's texts in the seven languages, and the choice of language.

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::direct_updates {

/// The prompt catalogue as compiled in: a JSON object from a language code (en, ko, ja, zh, es,
/// pt, zh-Hant, in this order) to the texts `available`, `install`, `later` and `failed`.
extern const std::string_view prompt_catalogue;

/// The four texts of one language.
struct PromptTexts {
  std::string available;  ///< "{version}" stands for the offered version
  std::string install;
  std::string later;
  std::string failed;
};

/// The catalogue language for a locale text ("pt-BR" gives "pt", "zh_Hant_TW" and "zh-HK" give
/// "zh-Hant", no locale gives "en"); the language need not be in the catalogue.
std::string prompt_language(const std::optional<std::string>& locale);

/// The texts of `language`, or the English ones when the catalogue has none for it.
PromptTexts prompt_texts(const std::string& language);

/// `available` with every "{version}" replaced by `version`.
std::string offer_message(const PromptTexts& texts, const std::string& version);

}  // namespace tavrin::direct_updates
