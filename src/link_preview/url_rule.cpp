#include "link_preview/url_rule.h"

#include <arpa/inet.h>

namespace tavrin::link_preview {
namespace {

bool is_ip_literal(const std::string& host) {
  if (host.starts_with('[')) return true;  // the parser brackets every IPv6 host
  // The parser has already turned every numeric IPv4 form into a dotted quad.
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

}  // namespace

bool allowed(const frame::Url& url) {
  if (url.scheme != "https" || !url.username.empty() || !url.password.empty() || url.host.empty()) return false;
  if (url.host == "localhost" || url.host.ends_with(".localhost")) return false;
  if (url.host.find('.') == std::string::npos) return false;
  return !is_ip_literal(url.host);
}

std::string url_text(const frame::Url& url) {
  std::string text = url.scheme + "://";
  if (!url.username.empty() || !url.password.empty()) {
    text += url.username;
    if (!url.password.empty()) text += ":" + url.password;
    text += "@";
  }
  text += url.host;
  if (url.port) text += ":" + std::to_string(*url.port);
  text += url.path;
  if (!url.query.empty()) text += "?" + url.query;
  if (!url.fragment.empty()) text += "#" + url.fragment;
  return text;
}

std::optional<frame::Url> parse_allowed(const std::string& text) {
  try {
    auto url = frame::parse_url(text);
    if (allowed(url)) return url;
  } catch (const frame::UrlParseError&) {
  }
  return std::nullopt;
}

}  // namespace tavrin::link_preview
