#include "tavrin/context/asset_request.h"

#include "tavrin/context/content_type.h"
#include "tavrin/context/security_policy.h"
#include "text/utf8.h"

namespace tavrin::context {
namespace {

constexpr std::string_view kPage = "/index.html";

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The request's path as the lookup sees it: without query, fragment, one trailing "/" and the
// leading "/", percent-decoded; "index.html" when nothing is left.
std::string requestPath(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path = url.starts_with(kAppOrigin) ? url.substr(kAppOrigin.size()) : std::string_view();
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percentDecode(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

// Candidates in lookup order; a file that fails to decompress counts as missing.
std::optional<std::pair<std::string, std::string>> findAsset(const AssetTable& table, std::string_view url) {
  std::string path = requestPath(url);
  for (std::string key : {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string(kPage)}) {
    if (auto bytes = table.get(key)) return std::make_pair(std::move(key), std::move(*bytes));
  }
  return std::nullopt;
}

}  // namespace

std::string resolveAssetKey(const AssetTable& table, std::string_view url) {
  auto found = findAsset(table, url);
  return found ? found->first : std::string();
}

AssetResponse requestAsset(const AssetTable& table, std::string_view policy, std::string_view url) {
  auto found = findAsset(table, url);
  if (!found) throw AssetNotFound("asset table has no " + std::string(kPage));
  auto& [key, bytes] = *found;

  AssetResponse response;
  response.servedKey = key;
  std::optional<std::string> csp;
  if (endsWith(key, ".html")) {
    PolicyRewrite rewrite = applyPolicy(policy, text::sanitize_utf8(bytes), table.hashes(key));
    response.body = std::move(rewrite.body);
    csp = std::move(rewrite.policy);
  } else {
    response.body = std::move(bytes);
  }
  // Typed by the served key, not the request path: a route that falls back to the page is still HTML.
  response.contentType = contentTypeFor(key, response.body);
  response.headers = {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}, {"Content-Type", response.contentType}};
  if (csp) response.headers.emplace_back("Content-Security-Policy", std::move(*csp));
  return response;
}

bool isAppPage(std::string_view url) {
  if (!url.starts_with(kAppOrigin)) return false;
  std::string_view rest = url.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace tavrin::context
