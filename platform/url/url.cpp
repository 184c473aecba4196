#include "url/url.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tavrin::url {
namespace {

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Leading and trailing C0 controls and spaces go; tabs and newlines anywhere go.
std::string clean(std::string_view text) {
  auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  std::string out;
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// What each part encodes besides C0 controls and bytes above 0x7E (a "%" always stays as it is).
constexpr std::string_view kFragmentSet = " \"<>`";
constexpr std::string_view kQuerySet = " \"#<>'";
constexpr std::string_view kPathSet = " \"#<>?`{}";
constexpr std::string_view kUserinfoSet = " \"#<>?`{}/:;=@[\\]^|";

std::string percent_encode(std::string_view text, std::string_view set) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7e || set.find(c) != std::string_view::npos) {
      out += '%';
      out += digits[u >> 4];
      out += digits[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// One IPv4 part: decimal, "0x" hexadecimal or leading-zero octal; nothing when it is not a number.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && lower(part[1]) == 'x') {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    const int digit = hex_value(c);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * std::uint64_t(base) + std::uint64_t(digit);
    if (value > 0xFFFFFFFFull * 256) value = 0xFFFFFFFFull * 256;  // stays "too large"
  }
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// A host whose last label is a number is an IPv4 address and must parse as one.
std::optional<std::string> ipv4_host(const std::string& host) {
  auto parts = split(host, '.');
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  const auto last = parts.back();
  const bool numeric_last = !last.empty() && (std::all_of(last.begin(), last.end(), is_digit) ||
                                              (last.size() >= 2 && last[0] == '0' && lower(last[1]) == 'x' &&
                                               std::all_of(last.begin() + 2, last.end(), [](char c) { return hex_value(c) >= 0; })));
  if (!numeric_last) return std::nullopt;
  if (parts.size() > 4) throw UrlParseError("invalid IPv4 address");
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto number = part.empty() ? std::nullopt : ipv4_number(part);
    if (!number) throw UrlParseError("invalid IPv4 address");
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) throw UrlParseError("invalid IPv4 address");
  }
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) throw UrlParseError("invalid IPv4 address");
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string((address >> 24) & 255) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

struct Host {
  std::string text;
  HostKind kind;
};

Host parse_host(std::string_view input) {
  if (input.empty()) throw UrlParseError("empty host");
  if (input.front() == '[') {
    if (input.back() != ']') throw UrlParseError("invalid IPv6 address");
    std::string inner(input.substr(1, input.size() - 2));
    if (inner.empty() || !g_hostname_is_ip_address(inner.c_str()) || inner.find(':') == std::string::npos) {
      throw UrlParseError("invalid IPv6 address");
    }
    std::transform(inner.begin(), inner.end(), inner.begin(), lower);
    return {"[" + inner + "]", HostKind::ipv6};
  }
  std::string host = percent_decode(input);
  const bool ascii = std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    // Validated with its length, so a NUL byte cannot cut the name short before the mapping.
    std::unique_ptr<char, decltype(&g_free)> converted(g_utf8_validate(host.data(), gssize(host.size()), nullptr)
                                                           ? g_hostname_to_ascii(host.c_str())
                                                           : nullptr,
                                                       g_free);
    if (!converted) throw UrlParseError("invalid international domain name");
    host = converted.get();
  }
  std::transform(host.begin(), host.end(), host.begin(), lower);
  static constexpr std::string_view forbidden("\x7f #%/:<>?@[\\]^|", 16);
  for (char c : host) {
    if (static_cast<unsigned char>(c) < 0x20 || forbidden.find(c) != std::string_view::npos) {
      throw UrlParseError("invalid domain character");
    }
  }
  if (host.empty()) throw UrlParseError("empty host");
  if (auto address = ipv4_host(host)) return {*address, HostKind::ipv4};
  return {host, ascii ? HostKind::domain : HostKind::international};
}

std::optional<std::uint16_t> parse_port(std::string_view text, std::string_view scheme) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) throw UrlParseError("invalid port number");
    value = value * 10 + std::uint32_t(c - '0');
    if (value > 65535) throw UrlParseError("invalid port number");
  }
  if (default_port(scheme) == value) return std::nullopt;
  return std::uint16_t(value);
}

bool is_dot(std::string_view segment) {
  return segment == "." || segment == "%2e" || segment == "%2E";
}

bool is_double_dot(std::string segment) {
  std::transform(segment.begin(), segment.end(), segment.begin(), lower);
  return segment == ".." || segment == ".%2e" || segment == "%2e." || segment == "%2e%2e";
}

// Resolves "." and ".." and percent-encodes what the path set requires.
std::string parse_path(std::string_view input) {
  std::vector<std::string> segments;
  auto parts = split(input, '/');
  if (!parts.empty() && parts.front().empty()) parts.erase(parts.begin());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::string segment = percent_encode(parts[i], kPathSet);
    if (is_double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (is_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(std::move(segment));
    }
  }
  std::string path;
  for (const auto& segment : segments) path += "/" + segment;
  return path.empty() ? "/" : path;
}

// The ":" that starts the port: the first one outside an IPv6 literal's brackets.
std::size_t port_colon(std::string_view authority) {
  bool bracketed = false;
  for (std::size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '[') bracketed = true;
    if (authority[i] == ']') bracketed = false;
    if (authority[i] == ':' && !bracketed) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Url::href() const {
  if (host_kind == HostKind::none) return scheme + ":" + path;
  std::string text = scheme + "://";
  if (!username.empty() || !password.empty()) {
    text += username;
    if (!password.empty()) text += ":" + password;
    text += "@";
  }
  text += host;
  if (port) text += ":" + std::to_string(*port);
  text += path;
  if (query) text += "?" + *query;
  if (fragment) text += "#" + *fragment;
  return text;
}

Url parse_url(std::string_view text) {
  std::string input = clean(text);
  Url url;
  std::size_t colon = input.find(':');
  const bool scheme_ok = colon != std::string::npos && colon > 0 && is_alpha(input[0]) &&
                         std::all_of(input.begin(), input.begin() + std::ptrdiff_t(colon), [](char c) {
                           return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
                         });
  if (!scheme_ok) throw UrlParseError("relative URL without a base");
  url.scheme = input.substr(0, colon);
  std::transform(url.scheme.begin(), url.scheme.end(), url.scheme.begin(), lower);
  if (!is_special(url.scheme)) {
    // Other schemes parse too; their remainder is kept as it is (no host rules apply to them).
    url.path = input.substr(colon + 1);
    return url;
  }

  // Special schemes treat "\" as "/" and ignore any number of slashes before the authority.
  std::string rest = input.substr(colon + 1);
  auto hash = rest.find('#');
  if (hash != std::string::npos) {
    url.fragment = percent_encode(std::string_view(rest).substr(hash + 1), kFragmentSet);
    rest.resize(hash);
  }
  auto question = rest.find('?');
  if (question != std::string::npos) {
    url.query = percent_encode(std::string_view(rest).substr(question + 1), kQuerySet);
    rest.resize(question);
  }
  std::replace(rest.begin(), rest.end(), '\\', '/');
  std::size_t start = rest.find_first_not_of('/');
  if (start == std::string::npos) throw UrlParseError("empty host");
  auto authority_end = rest.find('/', start);
  std::string_view authority = std::string_view(rest).substr(start, authority_end == std::string::npos ? std::string::npos : authority_end - start);
  std::string path = authority_end == std::string::npos ? "" : rest.substr(authority_end);

  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    auto userinfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    auto separator = userinfo.find(':');
    url.username = percent_encode(userinfo.substr(0, separator), kUserinfoSet);
    if (separator != std::string_view::npos) url.password = percent_encode(userinfo.substr(separator + 1), kUserinfoSet);
  }
  std::string_view host = authority;
  std::string_view port;
  if (const auto colon_at = port_colon(authority); colon_at != std::string_view::npos) {
    host = authority.substr(0, colon_at);
    port = authority.substr(colon_at + 1);
  }
  auto parsed_host = parse_host(host);
  url.host = std::move(parsed_host.text);
  url.host_kind = parsed_host.kind;
  url.port = parse_port(port, url.scheme);
  url.path = parse_path(path);
  return url;
}

}  // namespace tavrin::url
