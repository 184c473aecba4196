// Google: browser authorizations for a sign-in proof ("login") or Drive access ("drive"), Drive token
// renewal and disconnection for a device's library, and in test mode the hooks that play Google.

#include "api_error.h"
#include "browser_authorizations.h"
#include "google_grants.h"
#include "tokens.h"

namespace tavrin::backend {
namespace {

constexpr const char* kGoogleAuthorizeAddress =
    "https://accounts.google.com/o/oauth2/v2/auth?response_type=code&access_type=offline&prompt=consent"
    "&scope=openid%20email%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.appdata&state=";

ApiError reconnectRequired() {
  return {401, "GOOGLE_RECONNECT_REQUIRED", "my.syncErrors.authentication-required",
          "Google Drive must be connected again."};
}

nlohmann::ordered_json accessAnswer(const GoogleAccess& access) {
  nlohmann::ordered_json data;
  data["accessToken"] = access.accessToken;
  data["expiresAt"] = isoTime(access.expiresAtMillis);
  data["accountId"] = access.accountId;
  if (access.email) data["email"] = *access.email;
  return data;
}

}  // namespace

void addGoogleOAuthRoutes(BackendServer& server, const std::shared_ptr<AccountStore>& accounts) {
  auto grants = std::make_shared<GoogleGrants>(server.database());

  AuthorizationFlavour google;
  google.issuer = kGoogleIssuer;
  google.authorizeAddress = kGoogleAuthorizeAddress;
  // A sign-in needs the nonce its proof is bound to; a Drive authorization may carry one for its proof.
  google.nonceOf = [](const nlohmann::json& body) {
    const std::string purpose = requireString(body, "purpose");
    if (purpose != "login" && purpose != "drive") throw validationError("Field \"purpose\" must be \"login\" or \"drive\".");
    const auto nonce = optionalString(body, "nonce");
    if (!nonce && purpose == "drive") return std::string();
    if (!nonce || !isNonceHash(*nonce)) throw validationError("Field \"nonce\" must be 64 lower-case hexadecimal characters.");
    return *nonce;
  };
  google.started = [grants](const Authorization& authorization, const nlohmann::json& body) {
    grants->setPurpose(authorization.id, body.at("purpose").get<std::string>());
  };
  google.completed = [grants](const Authorization& authorization, nlohmann::ordered_json& data) {
    if (grants->purposeOf(authorization.id) == "drive")
      data["access"] = nlohmann::ordered_json::parse(*authorization.proof);
    else
      data["proof"] = *authorization.proof;
  };
  addBrowserAuthorizationRoutes(server, accounts, "/api/v1/oauth/google/authorizations", false, google);
  addBrowserAuthorizationRoutes(server, accounts, "/api/v1/oauth/google/recovery/authorizations", true, google);

  // A fresh Drive access token for the caller's library, through the grant it connected with.
  server.route("POST", "/api/v1/oauth/google/token", [&server, grants](const httplib::Request& req, httplib::Response& res) {
    const std::string identityId = server.authenticate(req);
    const auto access = grants->renew(identityId);
    if (!access) throw reconnectRequired();
    writeData(res, accessAnswer(*access));
  });

  // The device disconnected Google Drive: its grant goes, and its tokens stop working.
  server.route("DELETE", "/api/v1/oauth/google", [&server, grants](const httplib::Request& req, httplib::Response& res) {
    grants->forget(server.authenticate(req));
    writeData(res, {{"disconnected", true}});
  });

  // The web page's code exchange: the code its Google pop-up answered, for the caller's library or, on
  // the recovery path, for no library yet.
  const auto exchange = [grants](const httplib::Request& req, const std::optional<std::string>& identityId) {
    const nlohmann::json body = parseObjectBody(req);
    const std::string code = requireString(body, "code");
    const std::string redirectUri = requireString(body, "redirectUri");
    if (redirectUri.rfind("https://", 0) != 0 && redirectUri.rfind("http://127.0.0.1", 0) != 0 &&
        redirectUri.rfind("http://localhost", 0) != 0)
      throw validationError("Field \"redirectUri\" must be an HTTPS or loopback origin.");
    const auto account = grants->spendCode(code);
    if (!account) throw ApiError{400, "GOOGLE_CODE_INVALID", "my.syncErrors.authentication-required", "The Google authorization code is not valid."};
    return accessAnswer(grants->connect(identityId, account->first, account->second));
  };
  server.route("POST", "/api/v1/oauth/google/callback", [&server, exchange](const httplib::Request& req, httplib::Response& res) {
    const std::string identityId = server.authenticate(req);
    writeData(res, exchange(req, identityId));
  });
  server.route("POST", "/api/v1/oauth/google/recovery/callback", [exchange](const httplib::Request& req, httplib::Response& res) {
    writeData(res, exchange(req, std::nullopt));
  });

  if (!server.options().testMode) return;

  // Plays Google's pop-up: a code of the account `subject` for the page to exchange.
  server.route("POST", "/test/v1/oauth/google/codes", [grants](const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = parseObjectBody(req);
    const std::optional<std::string> email = optionalString(body, "email");
    writeData(res, {{"code", grants->mintCode(requireString(body, "subject"), email)}});
  });

  // Plays the writer finishing Google's page: completes (or fails) the newest pending Google
  // authorization, or the one named, for the Google account `subject`. A Drive authorization gets a
  // Drive access and a sign-in proof of the account bound to its nonce.
  server.route("POST", "/test/v1/oauth/google/complete", [accounts, grants](const httplib::Request& req,
                                                                            httplib::Response& res) {
    const nlohmann::json body = parseObjectBody(req);
    const std::string subject = requireString(body, "subject");
    const std::optional<std::string> id = optionalString(body, "id");
    const std::optional<std::string> email = optionalString(body, "email");
    const std::optional<std::string> outcome = optionalString(body, "outcome");
    const auto pending = accounts->pendingAuthorization(kGoogleIssuer, id);
    if (!pending) throw notFound();
    if (outcome == "failed") {
      accounts->failAuthorization(pending->id);
    } else if (grants->purposeOf(pending->id) == "drive") {
      nlohmann::ordered_json access = accessAnswer(grants->connect(pending->identityId, subject, email));
      access["accountProof"] = accounts->mintProof(kGoogleIssuer, subject, pending->nonceHash);
      accounts->finishAuthorization(pending->id, access.dump());
    } else {
      accounts->finishAuthorization(pending->id, accounts->mintProof(kGoogleIssuer, subject, pending->nonceHash));
    }
    writeData(res, {{"id", pending->id}});
  });

  // Plays Google's token check for the Drive stand-in: whose is this access token, while it is valid.
  server.route("POST", "/test/v1/oauth/google/access", [grants](const httplib::Request& req, httplib::Response& res) {
    const auto access = grants->check(requireString(parseObjectBody(req), "accessToken"));
    if (!access) throw unauthorized();
    writeData(res, accessAnswer(*access));
  });

  // Lets a Drive access token expire now.
  server.route("POST", "/test/v1/oauth/google/expire", [grants](const httplib::Request& req, httplib::Response& res) {
    if (!grants->expire(requireString(parseObjectBody(req), "accessToken"))) throw notFound();
    writeData(res, {{"expired", true}});
  });

  // Revokes every grant of a Google account, as its owner does in Google's settings.
  server.route("POST", "/test/v1/oauth/google/revoke", [grants](const httplib::Request& req, httplib::Response& res) {
    writeData(res, {{"revoked", grants->revokeAccount(requireString(parseObjectBody(req), "accountId"))}});
  });
}

}  // namespace tavrin::backend
