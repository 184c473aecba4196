/*
 * Chooses the menu language from the first preferred localisation alone, ignoring ASCII case.
 */
#include "TavrinCloudKit/menu_language.h"

#include "system/preferred_languages.h"

#include <algorithm>

namespace tavrin::bridge {

bool menuPrefersKorean(const std::vector<std::string>& localizations) {
  if (localizations.empty()) return false;
  std::string first = localizations.front();
  std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The separator belongs to the prefix, so "ko-KR" matches but the different language "kok" does
  // not.
  return first == "ko" || first.starts_with("ko-") || first.starts_with("ko_");
}

bool tavrinMenuPrefersKorean() { return menuPrefersKorean(system::preferred_languages()); }

}  // namespace tavrin::bridge
