#pragma once
// Turning fetched bytes into page text.

#include <string>
#include <string_view>

namespace tavrin::link_preview {

/// `bytes` as valid UTF-8: each maximal invalid subsequence becomes one U+FFFD, as browsers decode.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace tavrin::link_preview
