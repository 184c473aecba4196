// Hooks for tests, present only when the server runs in test mode.

#include "api_error.h"
#include "server.h"

#include <algorithm>
#include <cctype>

namespace tavrin::backend {

void addTestRoutes(BackendServer& server) {
  // The identity of the caller: the simplest authenticated call, for renewal tests.
  server.route("GET", "/test/v1/whoami", [&server](const httplib::Request& req, httplib::Response& res) {
    writeData(res, *server.identities().identity(server.authenticate(req)));
  });
  // Let an access token expire now, so the next authenticated call gets 401.
  server.route("POST", "/test/v1/sessions/expire", [&server](const httplib::Request& req, httplib::Response& res) {
    if (!server.identities().expireAccessToken(requireString(parseObjectBody(req), "accessToken"))) throw notFound();
    writeData(res, {{"expired", true}});
  });
  // Revoke a whole session: its refresh token is refused from now on.
  server.route("POST", "/test/v1/sessions/revoke", [&server](const httplib::Request& req, httplib::Response& res) {
    if (!server.identities().revokeSession(requireString(parseObjectBody(req), "accessToken"))) throw notFound();
    writeData(res, {{"revoked", true}});
  });
  // Make an identity the administrator (role and library code), as the maker's own tools do.
  server.route("POST", "/test/v1/identities/admin", [&server](const httplib::Request& req, httplib::Response& res) {
    const std::string userId = requireString(parseObjectBody(req), "userId");
    if (!server.identities().makeAdministrator(userId)) throw notFound();
    writeData(res, *server.identities().identity(userId));
  });
  // A public web page for link previews: the program's page fetches reach the stand-in under any host
  // name its certificate carries, and find here a page whose title is its name's words.
  server.route("GET", R"(/test/v1/pages/([a-z0-9]+(?:-[a-z0-9]+)*))", [](const httplib::Request& req, httplib::Response& res) {
    std::string title = req.matches[1].str();
    std::replace(title.begin(), title.end(), '-', ' ');
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    res.set_header("cache-control", "no-store");
    res.set_content("<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title + "</title>"
                    "<meta property=\"og:title\" content=\"" + title + "\">"
                    "<meta property=\"og:description\" content=\"A page of the test stand-in, for link previews.\">"
                    "</head><body><h1>" + title + "</h1></body></html>",
                    "text/html; charset=utf-8");
  });
  // How often each route ran.
  server.route("GET", "/test/v1/calls", [&server](const httplib::Request&, httplib::Response& res) {
    writeData(res, server.callCounts());
  });
}

}  // namespace tavrin::backend
