// Hooks for tests, present only when the server runs in test mode.

#include "api_error.h"
#include "server.h"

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
  // How often each route ran.
  server.route("GET", "/test/v1/calls", [&server](const httplib::Request&, httplib::Response& res) {
    writeData(res, server.callCounts());
  });
}

}  // namespace tavrin::backend
