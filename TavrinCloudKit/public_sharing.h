#pragma once
// The share picker for a public link: the bridge checks the link as written, then shows the picker.

#include <functional>
#include <string>

namespace tavrin::bridge {

/// Shows the picker for `text` through `show` when the URL parser reads it and its scheme, as
/// written, is exactly "https"; false otherwise and whenever `show` answers false.
bool sharePublicUrl(const std::string& text, const std::function<bool(const std::string&)>& show);

/// sharePublicUrl over the desktop's share picker (platform/shell). Main thread only.
bool tavrinSharePublicUrl(const char* text);

}  // namespace tavrin::bridge
