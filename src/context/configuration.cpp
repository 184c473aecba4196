/*
 * Builds the application's fixed configuration from build settings and literals, and holds the
 * strict parsers that check it. makeConfiguration() parses the version and the development address
 * as it goes, so a malformed value throws std::invalid_argument before any configuration is
 * returned. makePackageInfo() then takes a finished configuration and parses its version again,
 * this time keeping the numbers. The two content security policies are plain strings stored side
 * by side; choosing between them is left to the caller.
 */
#include "tavrin/context/configuration.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string_view>

#include "build_settings.h"

namespace tavrin::context {
namespace {

// The cast is needed because isalnum() is undefined for negative char values.
bool isIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

// The empty check matters because all_of is true for an empty range.
bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts "0" but not "01" or an empty part. Only digits get past the first check, so from_chars
// can fail only by overflow, from 18446744073709551616 up.
std::uint64_t parseNumber(std::string_view part, const std::string& text) {
  if (!allDigits(part) || (part.size() > 1 && part[0] == '0')) {
    throw std::invalid_argument("invalid semantic version \"" + text + "\": bad number \"" +
                                std::string(part) + "\"");
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) {
    throw std::invalid_argument("invalid semantic version \"" + text + "\": number too large");
  }
  return value;
}

// Dot-separated identifiers of a pre-release or build part; numeric pre-release identifiers
// may not have leading zeros.
void checkIdentifiers(std::string_view part, bool numericRule, const std::string& text) {
  // An empty part or a doubled dot yields an empty identifier, so "1.0.0-" and "1.0.0-a..b" both
  // throw. Under numericRule "rc.01" fails, while "rc.1" and "0a" pass.
  std::size_t start = 0;
  while (true) {
    std::size_t dot = part.find('.', start);
    std::string_view id = part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    bool ok = !id.empty() && std::all_of(id.begin(), id.end(), isIdentifierChar);
    if (ok && numericRule && allDigits(id) && id.size() > 1 && id[0] == '0') ok = false;
    if (!ok) {
      throw std::invalid_argument("invalid semantic version \"" + text + "\": bad identifier \"" +
                                  std::string(id) + "\"");
    }
    if (dot == std::string_view::npos) return;
    start = dot + 1;
  }
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The production policy: fourteen directives; script-src allows the analytics tag manager.
std::string productionPolicy() {
  // The analytics origin lands inside script-src, so the spaces at the ends of the neighbouring
  // literals must stay or it would fuse with the source beside it.
  return std::string(
             "default-src 'self'; base-uri 'self'; connect-src 'self' blob: data: ipc: http://ipc.localhost "
             "https:; font-src 'self' data: blob:; form-action 'self'; frame-ancestors 'none'; frame-src "
             "'self' blob:; img-src 'self' data: blob:; object-src 'none'; script-src 'self' ") +
         build_settings::kAnalyticsOrigin +
         " 'wasm-unsafe-eval' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; style-src-elem 'self' "
         "'unsafe-inline'; style-src-attr 'unsafe-inline'; worker-src 'self' blob:";
}

// Differs from the production policy in two directives: connect-src also admits HTTP and WebSocket
// on any localhost port, and script-src drops the analytics origin and 'wasm-unsafe-eval'.
constexpr const char* kDevelopmentPolicy =
    "default-src 'self'; base-uri 'self'; connect-src 'self' blob: data: ipc: http://ipc.localhost https: "
    "http://localhost:* ws://localhost:*; font-src 'self' data: blob:; form-action 'self'; frame-ancestors "
    "'none'; frame-src 'self' blob:; img-src 'self' data: blob:; object-src 'none'; script-src 'self' "
    "'unsafe-eval'; style-src 'self' 'unsafe-inline'; style-src-elem 'self' 'unsafe-inline'; style-src-attr "
    "'unsafe-inline'; worker-src 'self' blob:";

}  // namespace

// Peels the text from the right. The build part goes first because it may itself contain "-"; the
// pre-release then starts at the first "-" left, so later ones belong to it. "1.4.0-rc.1+build-7"
// gives build "build-7", pre-release "rc.1" and the core "1.4.0".
SemanticVersion parseSemanticVersion(const std::string& text) {
  std::string_view rest = text;
  SemanticVersion version;
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    checkIdentifiers(rest.substr(plus + 1), false, text);
    version.build = std::string(rest.substr(plus + 1));
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    checkIdentifiers(rest.substr(dash + 1), true, text);
    version.preRelease = std::string(rest.substr(dash + 1));
    rest = rest.substr(0, dash);
  }
  auto dot1 = rest.find('.');
  // A missing first dot carries npos into dot2, so the one check below covers both no dot and a
  // single dot.
  auto dot2 = dot1 == std::string_view::npos ? dot1 : rest.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) {
    throw std::invalid_argument("invalid semantic version \"" + text + "\": expected major.minor.patch");
  }
  version.major = parseNumber(rest.substr(0, dot1), text);
  version.minor = parseNumber(rest.substr(dot1 + 1, dot2 - dot1 - 1), text);
  version.patch = parseNumber(rest.substr(dot2 + 1), text);
  return version;
}

ParsedUrl parseAbsoluteUrl(const std::string& text) {
  auto fail = [&](const char* why) { return std::invalid_argument("invalid URL \"" + text + "\": " + why); };
  auto sep = text.find("://");
  if (sep == std::string::npos || sep == 0) throw fail("missing scheme");
  std::string_view scheme(text.data(), sep);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0])) ||
      !std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
      })) {
    throw fail("invalid scheme");
  }
  std::string_view rest = std::string_view(text).substr(sep + 3);
  // The authority is cut out before the "@" check, so an "@" in the path or query is accepted.
  auto authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view path = authorityEnd == std::string_view::npos ? "" : rest.substr(authorityEnd);
  if (authority.find('@') != std::string_view::npos) throw fail("user information is not allowed");

  ParsedUrl url;
  url.scheme = lower(scheme);
  std::string_view host = authority;
  std::string_view port;
  // Bracketed hosts are handled first because an IPv6 address has colons of its own. "[::1]:80"
  // gives host "[::1]", brackets kept, and port "80".
  if (!authority.empty() && authority[0] == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) throw fail("unterminated IPv6 address");
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') throw fail("invalid host");
      port = authority.substr(close + 2);
    }
  } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) throw fail("empty host");
  if (host[0] != '[' && !std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
      })) {
    throw fail("invalid host");
  }
  url.host = lower(host);
  // "host:" with nothing after the colon counts as having no port. The number is read into a wider
  // type so that 65536 is refused here instead of wrapping to 0 in the cast.
  if (!port.empty()) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || end != port.data() + port.size() || value > 65535) throw fail("invalid port");
    url.port = static_cast<std::uint16_t>(value);
  }
  // The path always starts with "/": an empty one becomes "/" and "?x" becomes "/?x".
  url.path = path.empty() || path[0] != '/' ? "/" + std::string(path) : std::string(path);
  return url;
}

nlohmann::ordered_json UpdaterSettings::toJson() const {
  return {{"endpoints", endpoints}, {"pubkey", pubkey}, {"windows", {{"installMode", windowsInstallMode}}}};
}

// Any name other than "updater" gets JSON null, not an error.
nlohmann::ordered_json Configuration::extensionSettings(const std::string& name) const {
  if (name == "updater") return updater.toJson();
  return nullptr;
}

Configuration makeConfiguration() {
  Configuration config;
  config.identity = {"Tavrin", build_settings::kVersion, "com.holbek.tavrin"};
  // Both parses are part of building the context: a value that does not parse stops start-up.
  parseSemanticVersion(config.identity.version);
  config.build.developmentAddress = "http://localhost:8081/";
  config.build.developmentUrl = parseAbsoluteUrl(config.build.developmentAddress);
  config.build.webBuildDirectory = TAVRIN_WEB_DIST_DIR;
  config.windows = {WindowEntry{}};
  config.security.productionPolicy = productionPolicy();
  config.security.developmentPolicy = kDevelopmentPolicy;
  config.iconFiles = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                      "icons/icon.ico"};
  config.updater.endpoints = {std::string("https://") + build_settings::kUpdateHost +
                              "/updates/desktop/stable/latest.json"};
  config.updater.pubkey = build_settings::kUpdaterPubkey;
  config.updater.windowsInstallMode = "passive";
  return config;
}

PackageInfo makePackageInfo(const Configuration& config) {
  return {config.identity.productName, parseSemanticVersion(config.identity.version), "",
          "Tavrin desktop shell", "tavrin"};
}

}  // namespace tavrin::context
