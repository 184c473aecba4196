#pragma once
// A narrow URL parser for absolute https URLs: the part of the WHATWG URL parsing rules that the
// relay's destination checks depend on, so that both sides of the bridge judge a URL alike.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::personal_ai {

/// An https URL as the standard parser leaves it: host in lower case, a port of 443 dropped, dot
/// segments resolved, path and query percent-encoded where the standard encodes them.
struct HttpsUrl {
  std::string username;
  std::string password;
  std::string host;
  std::optional<std::uint16_t> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  /// The serialised URL, the text that is actually requested.
  std::string href() const;
};

/// Parses `text` as an absolute https URL. Answers nothing when the text is not a URL, when its
/// scheme is not https, or when its host is not plain ASCII after percent-decoding (international
/// host names are not needed by any destination and are refused rather than mapped).
std::optional<HttpsUrl> parse_https_url(std::string_view text);

}  // namespace tavrin::personal_ai
