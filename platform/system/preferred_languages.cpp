/*
 * Copies GLib's ordered language names, then reduces them to a locale or to web tags. Both
 * reductions skip "C" and "POSIX", but user_locale() looks only at the first name, while
 * language_tags() goes through the whole list.
 */
#include "system/preferred_languages.h"

#include <glib.h>

#include <algorithm>

namespace tavrin::system {

std::vector<std::string> preferred_languages() {
  std::vector<std::string> languages;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) languages.emplace_back(*name);
  return languages;
}

}  // namespace tavrin::system

namespace tavrin::system {

std::optional<std::string> user_locale() {
  const auto languages = preferred_languages();
  if (languages.empty()) return std::nullopt;
  std::string locale = languages.front();
  // Without either mark the search gives npos and substr keeps the whole name; "sr_RS.UTF-8@latin"
  // gives "sr_RS".
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  return locale;
}

}  // namespace tavrin::system

namespace tavrin::system {

std::vector<std::string> language_tags(const std::vector<std::string>& locale_names) {
  std::vector<std::string> tags;
  for (const auto& name : locale_names) {
    std::string tag = name.substr(0, name.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    // Cutting creates repeats: "ko_KR.UTF-8" and "ko_KR" both become "ko-KR", and the first one
    // keeps its place.
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

std::vector<std::string> preferred_language_tags() { return language_tags(preferred_languages()); }

}  // namespace tavrin::system
