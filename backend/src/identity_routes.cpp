// Identity bootstrap, session refresh with refresh-token rotation, and identity deletion.

#include "api_error.h"
#include "server.h"

namespace tavrin::backend {

void addIdentityRoutes(BackendServer& server) {
  server.route("POST", "/api/v1/identity/bootstrap", [&server](const httplib::Request& req, httplib::Response& res) {
    // Running the inner handler twice would create two identities, so it goes through idempotent()
    // under its own scope name.
    server.idempotent(req, res, "identity/bootstrap", [&server](const httplib::Request& req, httplib::Response& res) {
      const std::string deviceId = requireString(parseObjectBody(req), "deviceId");
      IdentityStore& store = server.identities();
      const std::string id = store.createIdentity(deviceId);
      // The identity must exist first, since a session row refers to it.
      writeData(res, sessionAnswer(store, id, store.createSession(id, server.options().sessionTtlMillis)));
    });
  });

  server.route("POST", "/api/v1/sessions/refresh", [&server](const httplib::Request& req, httplib::Response& res) {
    const std::string refreshToken = requireString(parseObjectBody(req), "refreshToken");
    // No authenticate() here: the refresh token is itself the credential, so this works after the
    // access token has expired.
    auto rotated = server.identities().rotate(refreshToken, server.options().sessionTtlMillis);
    if (!rotated) throw unauthorized();
    writeData(res, sessionAnswer(server.identities(), rotated->first, rotated->second));
  });

  server.route("DELETE", "/api/v1/identity", [&server](const httplib::Request& req, httplib::Response& res) {
    // The identity comes from the authenticated request, not the body, so a caller cannot name
    // another one to delete.
    const std::string identityId = server.authenticate(req);
    const nlohmann::json body = parseObjectBody(req);
    // A missing field becomes null, which differs from "DELETE" and is rejected like any wrong
    // value.
    if (body.value("confirmation", nlohmann::json()) != "DELETE")
      throw validationError("Field \"confirmation\" must be \"DELETE\".");
    server.identities().deleteIdentity(identityId);
    writeData(res, {{"success", true}});
  });
}

}  // namespace tavrin::backend
