#pragma once
// Which addresses link previews may fetch or open: public HTTPS pages named by a dotted host.

#include "url/url.h"

#include <optional>
#include <string>

namespace tavrin::link_preview {

/// The URL rule shared by both commands and the redirect policy: scheme "https", no user name or
/// password, a host that is neither "localhost" nor one of its sub-domains, contains a dot, has no
/// empty label (a trailing dot included) and is not an IP address. Ports, queries and fragments
/// are allowed.
bool allowed(const url::Url& url);

/// Parses `text`, drops one trailing dot of a host name (the same host) and applies the rule;
/// nothing when either refuses it. The URL's `href()` is the text to request or open. The page's
/// check (previewUrl) follows the same case table, tests/url_rule_cases.json.
std::optional<url::Url> parse_allowed(const std::string& text);

}  // namespace tavrin::link_preview
