#pragma once
// Standard Base64 (RFC 4648 alphabet, with padding).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::bridge {

/// The bytes in standard Base64 with padding and no line breaks.
std::string base64_encode(std::string_view bytes);

/// The bytes of a padded standard Base64 text; absent for anything else (whitespace, line
/// breaks, a missing pad or a foreign character included).
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace tavrin::bridge
