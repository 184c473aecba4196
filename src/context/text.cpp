// Byte-level text helpers of the asset lookup: percent-decoding and UTF-8 repair.
#include "tavrin/context/asset_request.h"
#include "text/utf8.h"
#include "url/url.h"

namespace tavrin::context {

std::string percentDecode(std::string_view text) { return text::sanitize_utf8(url::percent_decode(text)); }

}  // namespace tavrin::context
