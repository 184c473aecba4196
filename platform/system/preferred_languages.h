#pragma once
// The user's preferred languages, as the desktop session states them.

#include <optional>
#include <string>
#include <vector>

namespace tavrin::system {

/// The user's languages in order of preference (from LANGUAGE, LC_ALL, LC_MESSAGES and LANG),
/// e.g. {"ko_KR.UTF-8", "ko_KR", "ko", "C"}; the "C" locale comes last.
std::vector<std::string> preferred_languages();

}  // namespace tavrin::system

namespace tavrin::system {

/// The user's locale text without codeset or modifier (e.g. "pt_BR", "zh_TW"), or nothing for
/// the "C" and "POSIX" locales.
std::optional<std::string> user_locale();

}  // namespace tavrin::system
