#pragma once
// Standard Base64 (RFC 4648, "+" and "/", padded), for bytes that travel in command JSON.

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::shell {

/// Encodes bytes as standard Base64 with padding.
std::string base64_encode(std::string_view bytes);

/// Decodes standard padded Base64; nothing when the text is not valid Base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tavrin::shell
