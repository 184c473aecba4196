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

namespace tavrin::system {

/// Language tags for web content from locale names as `preferred_languages` gives them: codeset and
/// modifier dropped, "_" written "-", the "C" and "POSIX" locales left out, each tag once, in order
/// (e.g. {"ko_KR.UTF-8", "ko_KR", "ko", "C"} gives {"ko-KR", "ko"}).
std::vector<std::string> language_tags(const std::vector<std::string>& locale_names);

/// `language_tags` of this session's `preferred_languages`: what the page hears as its languages.
std::vector<std::string> preferred_language_tags();

}  // namespace tavrin::system
