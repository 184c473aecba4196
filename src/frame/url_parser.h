#pragma once
// The parts of the WHATWG URL parser that the sign-in checks rely on: absolute URLs of the special
// schemes (http, https, ws, wss, ftp) parsed the way a browser parses them. Other schemes parse to
// their scheme and the unparsed rest, which is all a check needs to refuse them.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrin::frame {

/// A URL text the parser refuses; what() is the parser's error text.
class UrlParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A parsed URL. The port is absent when none was given or when it is the scheme's default.
struct Url {
  std::string scheme;    ///< lower case
  std::string username;  ///< percent-encoded as in the input
  std::string password;
  std::string host;      ///< lower case, IDNA to ASCII; IPv4 in dotted decimal
  std::optional<std::uint16_t> port;
  std::string path;      ///< with "." and ".." segments resolved
  std::string query;     ///< without "?"; percent-encoded as browsers send it ("%" kept)
  std::string fragment;  ///< without "#"; percent-encoded as browsers send it ("%" kept)
};

/// Parses an absolute URL; throws UrlParseError ("relative URL without a base", "empty host",
/// "invalid port number", "invalid domain character", "invalid IPv4 address", "invalid IPv6 address",
/// "invalid international domain name").
Url parse_url(std::string_view text);

}  // namespace tavrin::frame
