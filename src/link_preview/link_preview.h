#pragma once
// The link-preview commands: fetching one public page or image for a preview card, and opening
// an allowed link in the user's browser. Every failure is one short code as the command's error.

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace tavrin::link_preview {

/// Most bytes of page text a fetch keeps (a body of exactly this size is accepted).
inline constexpr std::size_t page_limit = 512'000;
/// Most bytes of an image a fetch keeps, before Base64.
inline constexpr std::size_t image_limit = 2'000'000;
/// The whole exchange (connections, redirects, headers, body) ends within this time.
inline constexpr std::chrono::milliseconds time_limit{8000};

/// Fetches `url` (a page, or an image when `image`) and answers the `PreviewResource`
/// {"content", "mime", "url"}. Throws shell::CommandError with "invalid_url", "transport_failed",
/// "request_failed", "unsupported_type" or "resource_too_large". A stop on `quitting` ends the
/// exchange at once with "request_failed".
nlohmann::ordered_json link_preview_resource(const std::string& url, bool image, std::stop_token quitting = {});

/// Hands a URL to the user's browser; returns the system's error text when it cannot start.
using LinkOpener = std::function<std::optional<std::string>(const std::string& url)>;

/// Opens `url` with `open`, given the URL's normalised form as its one argument, and returns at
/// once. Throws shell::CommandError with "invalid_url" or "open_failed".
nlohmann::json open_preview_link(const std::string& url, const LinkOpener& open);

}  // namespace tavrin::link_preview
