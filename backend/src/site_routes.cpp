// Files of the maker's web site that the application reads: the version policy "app-version.json".

#include "server.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace tavrin::backend {

std::string defaultAppVersionPolicy() {
  // This build's own policy: nothing older than 0.1.0 is turned away.
  const nlohmann::ordered_json policy = {
      {"macos", {{"minimumVersion", "0.1.0"}, {"storeUrl", "https://tavrin.app/download"}}},
      {"ios", {{"minimumVersion", "0.1.0"}, {"storeUrl", "https://apps.apple.com/app/tavrin"}}},
      {"android", {{"minimumVersion", "0.1.0"}, {"storeUrl", "https://play.google.com/store/apps/details?id=com.holbek.tavrin"}}},
  };
  return policy.dump();
}

std::string readAppVersionPolicy(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the version policy " + path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A policy that is not a JSON object would only be ignored by every client; refuse it at start.
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) throw std::runtime_error("the version policy " + path + " is not a JSON object");
  return text;
}

void addSiteRoutes(BackendServer& server) {
  const auto& configured = server.options().appVersionPolicy;
  auto policy = std::make_shared<const std::string>(configured.empty() ? defaultAppVersionPolicy() : configured);
  server.route("GET", "/app-version.json", [policy](const httplib::Request&, httplib::Response& res) {
    // Clients ask without caching; intermediaries must not keep an outdated policy either.
    res.set_header("cache-control", "no-store");
    res.set_content(*policy, "application/json");
  });
}

}  // namespace tavrin::backend
