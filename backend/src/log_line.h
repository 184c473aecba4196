#pragma once
// Text from requests made safe for a log line: one request can never write more than its own line.

#include <string>
#include <string_view>

namespace tavrin::backend {

/// `text` with every byte outside printable ASCII, and the backslash, written as "\xHH".
std::string escapeForLog(std::string_view text);

}  // namespace tavrin::backend
