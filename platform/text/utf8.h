#pragma once
// Well-formed UTF-8: the one decoding rule for bytes that come from outside.

#include <string>
#include <string_view>

namespace tavrin::text {

/// True when `bytes` is well-formed UTF-8: no overlong forms, surrogates, code points above
/// U+10FFFF or truncated sequences.
bool is_valid_utf8(std::string_view bytes);

/// `bytes` with every maximal invalid subpart replaced by one U+FFFD, as a browser's decoder does;
/// well-formed text comes back unchanged.
std::string sanitize_utf8(std::string_view bytes);

}  // namespace tavrin::text
