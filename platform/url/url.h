#pragma once
// The program's one URL parser: absolute URLs of the special schemes (http, https, ws, wss, ftp)
// parsed the way a browser parses them, so that a check made on the result holds for the URL the
// page or the network sees. Other schemes parse to their scheme and the unparsed rest, which is
// all a check needs to refuse them. Each caller states its own rule over the parsed URL.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrin::url {

/// A URL text the parser refuses; what() is the parser's error text.
class UrlParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// How the host of a URL was written.
enum class HostKind {
  none,           ///< a scheme without host rules: its rest stays in `path`
  domain,         ///< a domain name written in ASCII
  international,  ///< a domain name written with other characters, now in its ASCII form
  ipv4,           ///< an IPv4 address in any numeric form, now in dotted decimal
  ipv6,           ///< an IPv6 address, in brackets
};

/// A parsed URL. The port is absent when none was given or when it is the scheme's default.
struct Url {
  std::string scheme;    ///< lower case
  std::string username;  ///< percent-encoded as browsers encode user information
  std::string password;
  std::string host;      ///< lower case, IDNA to ASCII; IPv4 in dotted decimal
  HostKind host_kind = HostKind::none;
  std::optional<std::uint16_t> port;
  std::string path;                     ///< with "." and ".." segments resolved
  std::optional<std::string> query;     ///< without "?"; "" for a bare "?"; percent-encoded as browsers send it
  std::optional<std::string> fragment;  ///< without "#"; "" for a bare "#"; percent-encoded as browsers send it

  /// The URL as text in its normalised form: what a browser shows and what a request goes to.
  std::string href() const;
};

/// `text` with each "%" and two hexadecimal digits replaced by the byte they name; everything else,
/// a "%" without two digits after it included, stays as it is.
std::string percent_decode(std::string_view text);

/// Parses an absolute URL; throws UrlParseError ("relative URL without a base", "empty host",
/// "invalid port number", "invalid domain character", "invalid IPv4 address", "invalid IPv6 address",
/// "invalid international domain name").
Url parse_url(std::string_view text);

}  // namespace tavrin::url
