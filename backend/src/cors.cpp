#include "cors.h"

#include <array>
#include <string_view>

namespace tavrin::backend {
namespace {

// The shell serves the app from its own scheme; the development server runs on port 8081.
constexpr std::array<std::string_view, 3> kAllowedOrigins = {
    "tavrin://localhost", "http://localhost:8081", "http://127.0.0.1:8081"};

bool allowed(const std::string& origin) {
  for (std::string_view candidate : kAllowedOrigins)
    if (origin == candidate) return true;
  return false;
}

}  // namespace

bool applyCrossOriginRules(const httplib::Request& req, httplib::Response& res) {
  const std::string origin = req.get_header_value("origin");
  const bool preflight = req.method == "OPTIONS" && req.has_header("access-control-request-method");
  if (!allowed(origin)) return false;
  res.set_header("access-control-allow-origin", origin);
  res.set_header("vary", "Origin");
  res.set_header("access-control-expose-headers", "x-request-id");
  if (!preflight) return false;
  res.set_header("access-control-allow-methods", "GET, POST, PUT, PATCH, DELETE");
  res.set_header("access-control-allow-headers", "accept, authorization, content-type, idempotency-key");
  res.set_header("access-control-max-age", "600");
  res.status = 204;
  return true;
}

}  // namespace tavrin::backend
