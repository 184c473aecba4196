/*
 * Turns catalogue JSON into a lookup table and finds the title for a menu text in it. Lookup tries
 * the whole text first and a leading word second, so "Hide Others" gets its own entry before
 * "Hide" is considered.
 */
#include "native_menu/menu_catalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tavrin::native_menu {

Catalogue parse_catalogue(std::string_view json) {
  const auto parsed = nlohmann::json::parse(json);
  if (!parsed.is_object()) throw std::runtime_error("menu catalogue is not a JSON object");
  Catalogue catalogue;
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_string()) throw std::runtime_error("menu catalogue entry `" + key + "` is not a string");
    catalogue.emplace(key, value.get<std::string>());
  }
  return catalogue;
}

std::string translated_title(const std::string& text, const Catalogue& catalogue) {
  std::string key = text;
  std::erase(key, '&');
  if (auto it = catalogue.find(key); it != catalogue.end()) return it->second;
  static constexpr std::array<std::string_view, 3> words{"About", "Hide", "Quit"};
  for (const auto word : words) {
    // With "Hide Tavrin", key[4] is the blank, so the "Hide" entry applies; "Aboutx" has "x" at
    // index 5 and falls through.
    if (key.size() > word.size() && key.starts_with(word) && key[word.size()] == ' ') {
      if (auto it = catalogue.find(std::string(word)); it != catalogue.end()) return it->second;
    }
  }
  // Returns the original text, so an unmatched "&Unknown" keeps its ampersand.
  return text;
}

}  // namespace tavrin::native_menu
