#pragma once
// Which addresses link previews may fetch or open: public HTTPS pages named by a dotted host.

#include "frame/url_parser.h"

#include <string>

namespace tavrin::link_preview {

/// The URL rule shared by both commands and the redirect policy: scheme "https", no user name or
/// password, a host that is neither "localhost" nor one of its sub-domains, contains a dot and
/// is not an IP address. Ports, queries and fragments are allowed.
bool allowed(const frame::Url& url);

/// The URL in its normalised textual form.
std::string url_text(const frame::Url& url);

/// Parses `text` and applies the rule; nothing when either refuses it.
std::optional<frame::Url> parse_allowed(const std::string& text);

}  // namespace tavrin::link_preview
