#pragma once
// The menu's title catalogues.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrin::native_menu {

/// English and Korean menu catalogues as compiled in: JSON objects of 42 strings each, from an
/// English menu text (or a "writing." key) to the title shown.
extern const std::string_view english_catalogue;
extern const std::string_view korean_catalogue;

/// A parsed catalogue.
using Catalogue = std::unordered_map<std::string, std::string>;

/// Parses a catalogue; throws std::runtime_error when it is not a JSON object of strings.
Catalogue parse_catalogue(std::string_view json);

/// The title for a menu text: its catalogue entry (with "&" removed), else the entry of "About",
/// "Hide" or "Quit" when the text begins with that word and a blank, else the text unchanged.
std::string translated_title(const std::string& text, const Catalogue& catalogue);

}  // namespace tavrin::native_menu
