#include "link_preview/url_rule.h"

namespace tavrin::link_preview {

bool allowed(const url::Url& url) {
  if (url.scheme != "https" || !url.username.empty() || !url.password.empty() || url.host.empty()) return false;
  // The parser has already turned every numeric IPv4 form into a dotted quad and bracketed IPv6.
  if (url.host_kind == url::HostKind::ipv4 || url.host_kind == url::HostKind::ipv6) return false;
  if (url.host == "localhost" || url.host.ends_with(".localhost")) return false;
  return url.host.find('.') != std::string::npos;
}

std::optional<url::Url> parse_allowed(const std::string& text) {
  try {
    auto url = url::parse_url(text);
    if (allowed(url)) return url;
  } catch (const url::UrlParseError&) {
  }
  return std::nullopt;
}

}  // namespace tavrin::link_preview
