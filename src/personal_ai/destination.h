#pragma once
// The closed set of provider endpoints the relay may reach, and the header names each may carry.

#include <optional>
#include <string_view>

#include "url/url.h"

namespace tavrin::personal_ai {

/// The three provider API hosts; the web side's twin names the same three.
inline constexpr std::string_view kOpenAiHost = "api.openai.com";
inline constexpr std::string_view kAnthropicHost = "api.anthropic.com";
inline constexpr std::string_view kGoogleHost = "generativelanguage.googleapis.com";

/// True only when `url` parses as https with no credentials, port or fragment, and host, `method`
/// ("GET" or "POST" exactly), path and query match one row of the endpoint table.
bool allowed_url(std::string_view url, std::string_view method);

/// `text` parsed as an https URL whose host is written in ASCII; nothing for anything else.
/// International host names are refused rather than mapped: no provider needs one, and a mapped
/// name could turn into a provider's host ("ａpi.openai.com").
std::optional<url::Url> parse_https_url(std::string_view text);

/// `allowed_url` for a URL already parsed.
bool allowed_destination(const url::Url& url, std::string_view method);

/// Whether a request to `host` may carry the header `name` (compared byte for byte, lower case).
bool allowed_header(std::string_view host, std::string_view name);

}  // namespace tavrin::personal_ai
