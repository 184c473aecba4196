/*
 * Decides whether a URL, method and header may be used for a provider request. A URL is first
 * parsed and limited to https with an ASCII host, then compared with a fixed table; Google's POST
 * requests have a model name in the path and are matched by pattern instead. Whatever matches
 * neither is refused.
 */
#include "personal_ai/destination.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tavrin::personal_ai {
namespace {

struct Endpoint {
  std::string_view host;
  std::string_view method;
  std::string_view path;
  std::optional<std::string_view> query;  // nothing: the URL has no query at all, not even "?"
};

constexpr std::array<Endpoint, 5> kEndpoints{{
    {kOpenAiHost, "GET", "/v1/models", std::nullopt},
    {kOpenAiHost, "POST", "/v1/chat/completions", std::nullopt},
    {kAnthropicHost, "GET", "/v1/models", "limit=1000"},
    {kAnthropicHost, "POST", "/v1/messages", std::nullopt},
    {kGoogleHost, "GET", "/v1beta/models", "pageSize=1000"},
}};

constexpr std::string_view kStreamPrefix = "/v1beta/models/";
constexpr std::string_view kStreamSuffix = ":streamGenerateContent";

// Without "/", "%" or ":" in the set, a model name cannot add path segments, escapes or a second
// method suffix.
bool is_model_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// "/v1beta/models/" + a model name of at least one allowed character + ":streamGenerateContent".
bool is_google_stream_path(std::string_view path) {
  // The prefix has 15 characters and the suffix 22, so 38 is the shortest match. This also keeps
  // the length computed below from wrapping and rules out an empty name, which all_of would
  // accept.
  if (path.size() < kStreamPrefix.size() + 1 + kStreamSuffix.size()) return false;
  if (!path.starts_with(kStreamPrefix) || !path.ends_with(kStreamSuffix)) return false;
  const std::string_view model =
      path.substr(kStreamPrefix.size(), path.size() - kStreamPrefix.size() - kStreamSuffix.size());
  return std::all_of(model.begin(), model.end(), is_model_char);
}

}  // namespace

std::optional<url::Url> parse_https_url(std::string_view text) {
  try {
    auto parsed = url::parse_url(text);
    if (parsed.scheme == "https" && parsed.host_kind != url::HostKind::international) return parsed;
  } catch (const url::UrlParseError&) {
  }
  return std::nullopt;
}

// The scheme is not checked here, so the URL should come from parse_https_url.
bool allowed_destination(const url::Url& url, std::string_view method) {
  if (!url.username.empty() || !url.password.empty() || url.port || url.fragment) return false;
  if (method != "GET" && method != "POST") return false;
  // Google POST requests are settled here and never reach the table. A URL without a query
  // compares unequal to "alt=sse" and is refused.
  if (url.host == kGoogleHost && method == "POST")
    return url.query == "alt=sse" && is_google_stream_path(url.path);
  return std::any_of(kEndpoints.begin(), kEndpoints.end(), [&](const Endpoint& endpoint) {
    return endpoint.host == url.host && endpoint.method == method && endpoint.path == url.path &&
           (endpoint.query ? url.query == *endpoint.query : !url.query);
  });
}

bool allowed_url(std::string_view url, std::string_view method) {
  const auto parsed = parse_https_url(url);
  return parsed && allowed_destination(*parsed, method);
}

bool allowed_header(std::string_view host, std::string_view name) {
  // Accepted before the host is looked at, so it holds for every host; the other names are tied to
  // one provider each.
  if (name == "content-type") return true;
  if (host == kOpenAiHost) return name == "authorization";
  if (host == kAnthropicHost) return name == "x-api-key" || name == "anthropic-version";
  if (host == kGoogleHost) return name == "x-goog-api-key";
  return false;
}

}  // namespace tavrin::personal_ai
