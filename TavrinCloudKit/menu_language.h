#pragma once
// The menu bar's language: Korean when the user's first preferred localisation is Korean.

#include <string>
#include <vector>

namespace tavrin::bridge {

/// True when the first element of `localizations`, lower-cased, is "ko" or begins with "ko-" or
/// "ko_"; later elements are never looked at, and an empty list gives false.
bool menuPrefersKorean(const std::vector<std::string>& localizations);

/// menuPrefersKorean over the preferred localisations of this session (platform/system).
bool tavrinMenuPrefersKorean();

}  // namespace tavrin::bridge
