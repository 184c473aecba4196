#include "link_preview/url_rule.h"
#include "net/test_route.h"

namespace tavrin::link_preview {

bool allowed(const url::Url& url) {
  if (url.scheme != "https" || !url.username.empty() || !url.password.empty() || url.host.empty()) return false;
  // The parser has already turned every numeric IPv4 form into a dotted quad and bracketed IPv6.
  if (url.host_kind == url::HostKind::ipv4 || url.host_kind == url::HostKind::ipv6) {
    // seam (test builds only, off unless TAVRIN_TEST_ALLOW_LOOPBACK=1): a test's stand-in web site is on loopback.
    return url.host == "127.0.0.1" && net::loopback_allowed_for_tests();
  }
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
