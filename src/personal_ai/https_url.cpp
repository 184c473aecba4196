/*
 * Cuts an https URL into its parts and joins them again in one normalised spelling.
 * parse_https_url cleans the text and consumes it from the front: scheme, slashes, authority; the
 * remainder is cut at '#', then at '?', and what is left is the path. The helpers each encode,
 * decode or refuse one part and keep no state. User name, password, path and query are stored
 * already encoded, so href only has to put the separators back.
 */
#include "personal_ai/https_url.h"

#include <algorithm>
#include <vector>

namespace tavrin::personal_ai {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_separator(char c) { return c == '/' || c == '\\'; }
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  c = lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Tabs and newlines vanish anywhere; leading and trailing C0 controls and spaces are trimmed.
std::string clean_input(std::string_view text) {
  // The cast matters where char is signed: UTF-8 bytes would be negative there and be trimmed as
  // controls.
  auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  std::string cleaned;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  return cleaned;
}

enum class EncodeSet { userinfo, path, query };

// '%' is in none of the sets, so escapes already in the text pass unchanged: "%41" does not become
// "%2541", and a malformed "%zz" stays as it is. Bytes outside printable ASCII are encoded one by
// one, which turns the two UTF-8 bytes of é into "%C3%A9".
bool needs_encoding(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  const std::string_view query_set = " \"#<>'";  // the query set of special schemes
  const std::string_view path_set = " \"#<>?`{}";
  // With ':' and '@' escaped inside the name and password, the ones href writes are the only
  // separators.
  const std::string_view userinfo_set = " \"#<>?^`{}/:;=@[\\]|";
  switch (set) {
    case EncodeSet::query: return query_set.find(static_cast<char>(c)) != std::string_view::npos;
    case EncodeSet::path: return path_set.find(static_cast<char>(c)) != std::string_view::npos;
    case EncodeSet::userinfo: return userinfo_set.find(static_cast<char>(c)) != std::string_view::npos;
  }
  return true;
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Unsigned, because a negative char would give a negative index into `digits`; 0xC3 yields 'C'
    // and '3'.
    const auto byte = static_cast<unsigned char>(c);
    if (needs_encoding(byte, set)) {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// Decodes in a single pass, so "%2541" gives "%41" and not "A". A '%' without two hex digits after
// it is copied as it stands.
std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Only `text` is folded, so `lower_text` must already be in lower case.
bool equals_lower(std::string_view text, std::string_view lower_text) {
  return text.size() == lower_text.size() &&
         std::equal(text.begin(), text.end(), lower_text.begin(), [](char a, char b) { return lower(a) == b; });
}

// An escaped dot counts as a dot, here and below, so "%2E%2e" climbs a level just as ".." does.
bool is_single_dot(std::string_view segment) { return segment == "." || equals_lower(segment, "%2e"); }

bool is_double_dot(std::string_view segment) {
  return segment == ".." || equals_lower(segment, ".%2e") || equals_lower(segment, "%2e.") ||
         equals_lower(segment, "%2e%2e");
}

// Host: percent-decoded, ASCII only, lower case, no forbidden domain code point.
std::optional<std::string> parse_host(std::string_view input) {
  if (input.empty()) return std::nullopt;
  if (input.front() == '[') {
    // An IPv6 literal never names a provider; keep it verbatim so such URLs are simply not allowed.
    if (input.back() != ']') return std::nullopt;
    std::string host;
    for (char c : input) host += lower(c);
    return host;
  }
  // Decoding comes before the check, so an escaped '/' or NUL is judged as the character it stands
  // for. A '%' that is left after decoding is itself forbidden.
  const std::string decoded = percent_decode(input);
  const std::string_view forbidden = " #%/:<>?@[\\]^|";
  std::string host;
  for (char c : decoded) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || forbidden.find(c) != std::string_view::npos) return std::nullopt;
    host += lower(c);
  }
  return host;
}

// Port text after ':': digits only, at most 65535; the default port of https is dropped.
bool parse_port(std::string_view input, std::optional<std::uint16_t>& port) {
  std::uint32_t value = 0;
  for (char c : input) {
    if (!is_digit(c)) return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checking after each digit keeps the value at 655359 or less, far from overflow, however long
    // the text is.
    if (value > 65535) return false;
  }
  if (!input.empty() && value != 443) port = static_cast<std::uint16_t>(value);
  return true;
}

// Path after the host: segments split at '/' or '\', dot segments resolved, then encoded.
std::string parse_path(std::string_view input) {
  // Works as a stack: "/a/./b/../c" pushes a and b, pops b, pushes c and gives "/a/c".
  std::vector<std::string> segments;
  if (!input.empty()) input.remove_prefix(1);  // the leading separator
  while (true) {
    const auto end = std::find_if(input.begin(), input.end(), is_separator);
    const std::string_view segment(input.begin(), end);
    const bool last = end == input.end();
    if (is_double_dot(segment)) {
      // At the root there is nothing to pop, so ".." stays there.
      if (!segments.empty()) segments.pop_back();
      // A dot segment at the very end leaves an empty segment, which keeps the closing slash:
      // "/a/b/.." becomes "/a/".
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(percent_encode(segment, EncodeSet::path));
    }
    if (last) break;
    input.remove_prefix(segment.size() + 1);
  }
  std::string path;
  for (const auto& segment : segments) path += "/" + segment;
  return path.empty() ? "/" : path;
}

}  // namespace

// Query and fragment are written by presence, not content, so an empty query keeps its '?'.
std::string HttpsUrl::href() const {
  std::string out = "https://";
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty()) out += ":" + password;
    out += "@";
  }
  out += host;
  if (port) out += ":" + std::to_string(*port);
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::optional<HttpsUrl> parse_https_url(std::string_view text) {
  // The views below point into this string, so it has to live until the function returns.
  const std::string input = clean_input(text);
  std::string_view rest = input;

  // Scheme: a letter, then letters, digits, '+', '-' or '.', up to ':'.
  if (rest.empty() || !is_alpha(rest.front())) return std::nullopt;
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = rest.substr(0, colon);
  if (!equals_lower(scheme, "https")) return std::nullopt;
  rest.remove_prefix(colon + 1);

  // Any run of slashes and backslashes before the authority is ignored for special schemes.
  while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);

  // Without a terminator this is npos, and substr then takes all that remains.
  const auto authority_end = rest.find_first_of("/\\?#");
  const std::string_view authority = rest.substr(0, authority_end);
  rest.remove_prefix(authority.size());

  HttpsUrl url;
  std::string_view host_and_port = authority;
  // The last '@' separates the host, so "@@h" has the user name "@", stored as "%40", and the host
  // "h".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    const auto separator = userinfo.find(':');
    url.username = percent_encode(userinfo.substr(0, separator), EncodeSet::userinfo);
    if (separator != std::string_view::npos)
      url.password = percent_encode(userinfo.substr(separator + 1), EncodeSet::userinfo);
    host_and_port = authority.substr(at + 1);
  }

  std::string_view host_text = host_and_port;
  std::string_view port_text;
  // The search for the port starts at ']', so that the colons inside "[::1]:444" are not mistaken
  // for it.
  const auto bracket = host_and_port.find(']');
  const auto port_colon = host_and_port.find(':', bracket == std::string_view::npos ? 0 : bracket);
  if (port_colon != std::string_view::npos) {
    host_text = host_and_port.substr(0, port_colon);
    port_text = host_and_port.substr(port_colon + 1);
  }
  auto host = parse_host(host_text);
  if (!host || !parse_port(port_text, url.port)) return std::nullopt;
  url.host = std::move(*host);

  // '#' is cut before '?', since a question mark after the hash belongs to the fragment: "/a#b?c"
  // has no query.
  const auto hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  const auto question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query = percent_encode(rest.substr(question + 1), EncodeSet::query);
    rest = rest.substr(0, question);
  }
  // `rest` is now empty or starts with a separator, which parse_path relies on when it drops the
  // first character.
  url.path = parse_path(rest);
  return url;
}

}  // namespace tavrin::personal_ai
