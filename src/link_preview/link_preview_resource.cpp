#include "link_preview/address_policy.h"
#include "link_preview/link_preview.h"
#include "link_preview/url_rule.h"
#include "net/curl.h"
#include "net/test_route.h"
#include "shell/invocation.h"
#include "text/base64.h"
#include "text/utf8.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::link_preview {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* user_agent = "Tavrin-Link-Preview/1.0";
// A redirect is followed only while at most this many URLs precede its target.
constexpr std::size_t max_preceding_urls = 4;

constexpr std::array<std::string_view, 2> page_types{"text/html", "application/xhtml+xml"};
constexpr std::array<std::string_view, 4> image_types{"image/png", "image/gif", "image/jpeg", "image/webp"};

[[noreturn]] void fail(const char* code) { throw shell::CommandError(code); }

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFree {
  void operator()(char* text) const { curl_free(text); }
};

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// The media type: the Content-Type value up to its first ";", lower-cased, not trimmed. A missing
// value, or one with a byte outside visible ASCII and tab, is the empty type.
std::string media_type(const std::optional<std::string>& value) {
  if (!value) return "";
  for (unsigned char c : *value) {
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return "";
  }
  std::string type = value->substr(0, value->find(';'));
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return type;
}

// `location` resolved against `base`, or nothing when it does not resolve.
std::optional<std::string> resolve(const std::string& base, const std::string& location) {
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  std::unique_ptr<char, CurlFree> owned(text);
  return std::string(text);
}

// One response as the callbacks see it, and what the fetch decided about it once its headers
// were complete.
struct Hop {
  Hop(const url::Url& u, std::size_t p, bool i, const std::stop_token& s) : url(&u), preceding(p), image(i), stop(&s) {}
  const url::Url* url;
  std::size_t preceding;  // URLs requested before this one
  bool image;
  const std::stop_token* stop;
  int status = 0;
  std::optional<std::string> content_type;
  std::optional<std::string> location;
  bool headers_done = false;
  std::optional<url::Url> follow;  // a redirect to follow; this response's body is not wanted
  const char* error = nullptr;       // a verdict that ends the fetch
  std::string mime;
  std::string body;
};

// Decides at the end of the final header block whether to follow, refuse or read the body.
void decide(Hop& hop) {
  hop.headers_done = true;
  const bool redirect = hop.status == 301 || hop.status == 302 || hop.status == 303 || hop.status == 307 || hop.status == 308;
  if (redirect && hop.location && hop.preceding + 1 <= max_preceding_urls) {
    if (auto target = resolve(hop.url->href(), *hop.location)) {
      if (auto parsed = parse_allowed(*target)) {
        hop.follow = std::move(*parsed);
        return;
      }
    }
  }
  if (hop.status >= 400 && hop.status <= 599) {
    hop.error = "request_failed";
    return;
  }
  hop.mime = media_type(hop.content_type);
  const auto matches = [&](const auto& types) { return std::find(types.begin(), types.end(), hop.mime) != types.end(); };
  if (!(hop.image ? matches(image_types) : matches(page_types))) hop.error = "unsupported_type";
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new header block (after an interim 1xx answer, or the first one).
    const auto space = line.find(' ');
    hop.status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    hop.content_type.reset();
    hop.location.reset();
    return line.size();
  }
  if (line == "\r\n" || line == "\n") {
    if (hop.status >= 100 && hop.status < 200) return line.size();
    decide(hop);
    // Stop here when the body is not wanted: it is never read.
    return hop.follow || hop.error ? 0 : line.size();
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return line.size();
  std::string name(line.substr(0, colon));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::string value = trim(line.substr(colon + 1));
  if (name == "content-type" && !hop.content_type) hop.content_type = std::move(value);
  else if (name == "location" && !hop.location) hop.location = std::move(value);
  return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::size_t length = size * count;
  if (!hop.headers_done || hop.error || hop.follow) return 0;
  const std::size_t limit = hop.image ? image_limit : page_limit;
  if (hop.body.size() + length > limit) {
    hop.error = "resource_too_large";
    return 0;
  }
  hop.body.append(data, length);
  return length;
}

// libcurl asks this often while it waits; a non-zero answer ends the exchange.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Hop*>(user)->stop->stop_requested() ? 1 : 0;
}

// Refuses sockets to loopback, private and link-local addresses, whatever name led there.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
  const sockaddr* target = &address->addr;
  const bool permitted = is_public_address(target) || (net::loopback_allowed_for_tests() && is_loopback_address(target));
  if (!permitted) return CURL_SOCKET_BAD;
  return ::socket(address->family, address->socktype, address->protocol);
}

// One request of the chain with its own handle; answers libcurl's result.
CURLcode send(Hop& hop, const std::string& url, Clock::time_point deadline) {
  const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (remaining <= 0) return CURLE_OPERATION_TIMEDOUT;
  std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
  if (!easy) fail("transport_failed");
  CURL* e = easy.get();
  net::CurlList connect_to;
  bool ok = curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(remaining)) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_PROXY, "") == CURLE_OK &&  // a proxy would hide the address check
            curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, nullptr) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, open_socket) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_HEADERDATA, &hop) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_WRITEDATA, &hop) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_XFERINFODATA, &hop) == CURLE_OK &&
            net::apply_test_route(e, connect_to);
  if (!ok) fail("transport_failed");
  return curl_easy_perform(e);
}

}  // namespace

nlohmann::ordered_json link_preview_resource(const std::string& url, bool image, std::stop_token quitting) {
  auto current = parse_allowed(url);
  if (!current) fail("invalid_url");
  net::curl_global_init_once();
  const auto deadline = Clock::now() + time_limit;
  for (std::size_t preceding = 0;; ++preceding) {
    if (quitting.stop_requested()) fail("request_failed");
    Hop hop(*current, preceding, image, quitting);
    const CURLcode result = send(hop, current->href(), deadline);
    if (hop.follow) {
      current = std::move(hop.follow);
      continue;
    }
    if (hop.error) fail(hop.error);
    if (result != CURLE_OK || !hop.headers_done) fail("request_failed");
    nlohmann::ordered_json resource;
    resource["content"] = image ? text::base64_encode(hop.body) : text::sanitize_utf8(hop.body);
    resource["mime"] = hop.mime;
    resource["url"] = current->href();
    return resource;
  }
}

}  // namespace tavrin::link_preview
