/*
 * Compares the Origin header with a fixed list, and both the answer headers and the foreign-page
 * test rest on that comparison. The match is exact, so a different port or scheme is a different
 * origin. applyCrossOriginRules puts the headers on the response before routing and ends the
 * request itself only for a preflight.
 */
#include "cors.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tavrin::backend {
namespace {

// The shell serves the app from its own scheme; the development server runs on port 8081.
constexpr std::array<std::string_view, 3> kAllowedOrigins = {
    "tavrin://localhost", "http://localhost:8081", "http://127.0.0.1:8081"};

bool allowed(const std::string& origin) {
  return std::find(kAllowedOrigins.begin(), kAllowedOrigins.end(), origin) != kAllowedOrigins.end();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> crossOriginHeaders(const std::string& origin) {
  if (!allowed(origin)) return {};
  // The answer repeats the caller's origin, so Vary tells caches not to reuse it for another one.
  return {{"access-control-allow-origin", origin}, {"vary", "Origin"}, {"access-control-expose-headers", "x-request-id"}};
}

bool isForeignOrigin(const std::string& origin, const std::vector<std::string>& ownOrigins) {
  return !origin.empty() && !allowed(origin) && std::find(ownOrigins.begin(), ownOrigins.end(), origin) == ownOrigins.end();
}

bool applyCrossOriginRules(const httplib::Request& req, httplib::Response& res) {
  const std::string origin = req.get_header_value("origin");
  const auto headers = crossOriginHeaders(origin);
  if (headers.empty()) return false;
  for (const auto& [name, value] : headers) res.set_header(name, value);
  // An OPTIONS request without this header is no preflight; it goes on to routing with the headers
  // already set.
  if (req.method != "OPTIONS" || !req.has_header("access-control-request-method")) return false;
  res.set_header("access-control-allow-methods", "GET, POST, PUT, PATCH, DELETE");
  res.set_header("access-control-allow-headers", "accept, authorization, content-type, idempotency-key");
  res.set_header("access-control-max-age", "600");
  res.status = 204;
  return true;
}

}  // namespace tavrin::backend
