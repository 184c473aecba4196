#pragma once
// Standard Base64 (RFC 4648: "+" and "/", padded, no line breaks): the one codec for bytes that
// travel as text, in command JSON, CloudKit payloads and signature files.

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::text {

/// Encodes bytes as standard Base64 with padding.
std::string base64_encode(std::string_view bytes);

/// The bytes of a padded standard Base64 text; nothing for anything else (white space, line
/// breaks, a missing or misplaced pad, a foreign character, or unused bits that are not zero).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tavrin::text
