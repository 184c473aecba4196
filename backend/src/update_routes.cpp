// The web site's desktop update files: the release description of the stable channel and the
// signed packages it points to, served from the folder the stand-in was started with.

#include "api_error.h"
#include "server.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavrin::backend {
namespace {

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace

void addUpdateRoutes(BackendServer& server) {
  const std::filesystem::path folder = server.options().updatesDirectory;
  // No release published: "204 No Content", which the updater reads as "no update".
  server.route("GET", "/updates/desktop/stable/latest.json", [folder](const httplib::Request&, httplib::Response& res) {
    auto description = folder.empty() ? std::nullopt : read_file(folder / "latest.json");
    if (!description) {
      res.status = 204;
      return;
    }
    res.set_content(*description, "application/json");
  });
  // Package names are single path segments of safe characters; nothing outside the folder.
  server.route("GET", R"(/updates/desktop/stable/packages/([A-Za-z0-9][A-Za-z0-9._-]*))",
               [folder](const httplib::Request& req, httplib::Response& res) {
                 auto package = folder.empty() ? std::nullopt : read_file(folder / "packages" / req.matches[1].str());
                 if (!package) throw notFound();
                 res.set_content(*package, "application/octet-stream");
               });
}

}  // namespace tavrin::backend
