#pragma once
// Decoding of outside bytes as UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin::bridge {

/// The bytes as valid UTF-8: every maximal invalid subsequence becomes U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

/// The number of user-perceived characters (grapheme clusters) of a valid UTF-8 text.
std::size_t count_characters(std::string_view utf8);

}  // namespace tavrin::bridge
