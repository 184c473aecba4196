#include "system/preferred_languages.h"

#include <glib.h>

namespace tavrin::system {

std::vector<std::string> preferred_languages() {
  std::vector<std::string> languages;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) languages.emplace_back(*name);
  return languages;
}

}  // namespace tavrin::system
