#include "system/preferred_languages.h"

#include <glib.h>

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
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  return locale;
}

}  // namespace tavrin::system
