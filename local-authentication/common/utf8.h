#pragma once
// UTF-8 clean-up shared by the bridge and its wrapper.

#include <string>
#include <string_view>

namespace tavrin::local_authentication {

/// `bytes` with every sequence that is not valid UTF-8 replaced by U+FFFD (one per maximal invalid
/// subpart); valid text comes back unchanged.
std::string valid_utf8(std::string_view bytes);

}  // namespace tavrin::local_authentication
