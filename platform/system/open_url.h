#pragma once
// Handing a URL to the user's default browser.

#include <optional>
#include <string>

namespace tavrin::system {

/// Starts the desktop's URL opener (xdg-open) with `url` as its only argument, never through a
/// shell, and returns at once without waiting for it. Answers the system's error text when the
/// opener cannot be started, nothing otherwise (a later failure of the opener is not reported).
std::optional<std::string> open_url(const std::string& url);

}  // namespace tavrin::system
