#pragma once
// Content types of the files served from the asset table.

#include <string>
#include <string_view>

namespace tavrin::context {

/// The content type a file is served with: detected from its leading bytes; when nothing (or plain
/// text) is detected, and always for ".svg", taken from the path's last extension ("text/html" for
/// any extension that is not listed). WebAssembly is "application/wasm".
std::string contentTypeFor(std::string_view path, std::string_view bytes);

}  // namespace tavrin::context
