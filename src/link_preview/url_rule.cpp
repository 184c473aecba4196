#include "link_preview/url_rule.h"

namespace tavrin::link_preview {

bool allowed(const url::Url& url) {
  if (url.scheme != "https" || !url.username.empty() || !url.password.empty() || url.host.empty()) return false;
  // The parser has already turned every numeric IPv4 form into a dotted quad and bracketed IPv6.
  if (url.host_kind == url::HostKind::ipv4 || url.host_kind == url::HostKind::ipv6) return false;
  if (url.host == "localhost" || url.host.ends_with(".localhost")) return false;
  // A dotted name without empty labels (a trailing dot is one).
  const auto& host = url.host;
  return host.find('.') != std::string::npos && host.front() != '.' && host.back() != '.' &&
         host.find("..") == std::string::npos;
}

std::optional<url::Url> parse_allowed(const std::string& text) {
  try {
    auto url = url::parse_url(text);
    // One trailing dot names the same host; it goes, as the page drops it, so both sides judge and request
    // the same name.
    if ((url.host_kind == url::HostKind::domain || url.host_kind == url::HostKind::international) &&
        url.host.ends_with('.'))
      url.host.pop_back();
    if (allowed(url)) return url;
  } catch (const url::UrlParseError&) {
  }
  return std::nullopt;
}

}  // namespace tavrin::link_preview
