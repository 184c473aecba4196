// Files of the maker's web site: the version policy "app-version.json" that the application reads, and the
// public share page that a published link names, served from the web application's build.

#include "api_error.h"
#include "server.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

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

namespace {

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The headers the web build asks for on every file ("_headers": "  Name: value" lines under "/*").
std::vector<std::pair<std::string, std::string>> siteHeaders(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::string>> headers;
  std::istringstream lines(readFile(dir / "_headers").value_or(""));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || (line[0] != ' ' && line[0] != '\t')) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto name = line.substr(line.find_first_not_of(" \t"), colon - line.find_first_not_of(" \t"));
    auto value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    // The stand-in speaks to this machine only; a browser must not remember it as HTTPS-only for a year.
    if (name != "Strict-Transport-Security") headers.emplace_back(name, value);
  }
  return headers;
}

const char* contentTypeOf(const std::string& name) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"}, {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"}, {".json", "application/json"}, {".wasm", "application/wasm"},
      {".svg", "image/svg+xml"}, {".png", "image/png"}, {".ico", "image/x-icon"}, {".woff2", "font/woff2"},
      {".woff", "font/woff"}, {".ttf", "font/ttf"}, {".otf", "font/otf"}, {".webp", "image/webp"}, {".jpg", "image/jpeg"},
  };
  for (const auto& [extension, type] : types) {
    if (name.size() >= std::strlen(extension) && name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

// The public share page: the web application's page at "/share/<token>" (its public start-up reads the
// token from the path and the key from the fragment, which never reaches the server), and the files the
// page loads. Names are single path segments, so nothing outside the build can be asked for.
void addSharePage(BackendServer& server, const std::filesystem::path& dir) {
  auto headers = std::make_shared<const std::vector<std::pair<std::string, std::string>>>(siteHeaders(dir));
  const auto answer = [dir, headers](httplib::Response& res, const std::filesystem::path& relative, bool page) {
    const auto bytes = readFile(dir / relative);
    if (!bytes) throw notFound();
    for (const auto& [name, value] : *headers) res.set_header(name, value);
    res.set_header("cache-control", page ? "no-store" : "public, max-age=31536000, immutable");
    res.set_content(*bytes, contentTypeOf(relative.string()));
  };
  server.route("GET", R"(/share/[A-Za-z0-9_-]+)", [answer](const httplib::Request&, httplib::Response& res) {
    answer(res, "index.html", true);
  });
  server.route("GET", R"(/assets/([A-Za-z0-9_][A-Za-z0-9_.-]*))", [answer](const httplib::Request& req, httplib::Response& res) {
    answer(res, std::filesystem::path("assets") / req.matches[1].str(), false);
  });
  server.route("GET", "/favicon.ico", [answer](const httplib::Request&, httplib::Response& res) { answer(res, "favicon.ico", false); });
}

}  // namespace

void addSiteRoutes(BackendServer& server) {
  const auto& configured = server.options().appVersionPolicy;
  auto policy = std::make_shared<const std::string>(configured.empty() ? defaultAppVersionPolicy() : configured);
  server.route("GET", "/app-version.json", [policy](const httplib::Request&, httplib::Response& res) {
    // Clients ask without caching; intermediaries must not keep an outdated policy either.
    res.set_header("cache-control", "no-store");
    res.set_content(*policy, "application/json");
  });
  if (!server.options().webDir.empty()) addSharePage(server, server.options().webDir);
}

}  // namespace tavrin::backend
