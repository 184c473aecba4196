// Account sign-in: the account of a device identity, one-use challenges, the sign-in that turns a
// proof into a session, and the browser authorizations (with their recovery form) that produce proofs.

#include "account_store.h"
#include "browser_authorizations.h"
#include "api_error.h"
#include "server.h"
#include "tokens.h"

#include <algorithm>
#include <memory>

namespace tavrin::backend {
namespace {

// The trailing space belongs to the prefix, so what follows it is the token alone.
constexpr const char* kRecoveryPrefix = "Recovery ";
constexpr const char* kAppleAuthorizeAddress = "https://appleid.apple.com/auth/authorize";

// One answer serves each refused challenge or proof, so the caller cannot tell whether it was
// unknown, expired, spent or mismatched.
ApiError proofRefused() {
  return {401, "ACCOUNT_PROOF_INVALID", "account.signInFailed", "The sign-in could not be verified."};
}
ApiError notRegistered() {
  return {401, "ACCOUNT_NOT_REGISTERED", "account.signInRequired", "No account uses this sign-in.",
          {{"reason", "not_registered"}}};
}
ApiError identityConflict() {
  return {409, "ACCOUNT_IDENTITY_CONFLICT", "account.identityConflict", "This sign-in belongs to another account."};
}

// Upper-case digits are refused because the hash is later compared as plain text, where two
// spellings of one value would differ.
bool lowerHex64(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The caller's identity when it sent a device authorization (which must then be valid), else nothing.
std::optional<std::string> optionalDevice(BackendServer& server, const httplib::Request& req) {
  if (!req.has_header("authorization")) return std::nullopt;
  return server.authenticate(req);
}

std::string issuerOfMethod(const std::string& method) {
  if (method == "apple") return kAppleIssuer;
  if (method == "google") return kGoogleIssuer;
  throw validationError("Field \"method\" must be \"apple\" or \"google\".");
}

// The authorization `id` when the caller may see it: the device that started it, or the holder of
// its recovery token. Anyone else learns nothing, not even that it exists.
Authorization ownedAuthorization(BackendServer& server, AccountStore& accounts, const httplib::Request& req,
                                 bool recoveryPath) {
  // The lookup comes first, but its result is used only after the credentials are read. A missing
  // row and one owned by somebody else then end in the same notFound.
  auto found = accounts.authorization(req.matches[1]);
  if (recoveryPath) {
    const std::string header = req.get_header_value("authorization");
    // A search limited to position 0 can match only at the start, so this is a prefix test.
    if (header.rfind(kRecoveryPrefix, 0) != 0) throw unauthorized();
    const std::string token = header.substr(std::char_traits<char>::length(kRecoveryPrefix));
    // An authorization started by a device has no recovery digest, so it can never be reached
    // through the recovery path.
    if (!found || !found->recoveryDigest || *found->recoveryDigest != sha256Hex(token)) throw notFound();
  } else {
    const std::string identityId = server.authenticate(req);
    // One started on the recovery path has no identity, and an empty optional differs from any
    // string, so a device cannot reach it either.
    if (!found || found->identityId != identityId) throw notFound();
  }
  return *found;
}

}  // namespace

// Registers start, poll and delete under one base address, with recoveryPath choosing between the
// two kinds of ownership. The handlers hold their own copies of the store pointer and the flavour,
// so both outlive this call. The server is held by reference and must outlive its handlers.
void addBrowserAuthorizationRoutes(BackendServer& server, const std::shared_ptr<AccountStore>& accounts,
                                   const std::string& base, bool recoveryPath, const AuthorizationFlavour& flavour) {
  server.route("POST", base, [&server, accounts, recoveryPath, flavour](const httplib::Request& req,
                                                                      httplib::Response& res) {
    // Exactly one of identityId and recoveryToken is set: a device session owns the authorization,
    // or else the holder of the new token does.
    const std::optional<std::string> identityId =
        recoveryPath ? std::nullopt : std::optional<std::string>(server.authenticate(req));
    const nlohmann::json body = parseObjectBody(req);
    const std::string nonce = flavour.nonceOf(body);
    const std::optional<std::string> recoveryToken = recoveryPath ? std::optional<std::string>(newSecret()) : std::nullopt;
    const Authorization authorization = accounts->startAuthorization(flavour.issuer, nonce, identityId, recoveryToken);
    // The hook is optional; the Apple flavour leaves it unset.
    if (flavour.started) flavour.started(authorization, body);
    nlohmann::ordered_json data;
    data["id"] = authorization.id;
    // The id is appended as it is, so the flavour's address must end exactly where the id belongs,
    // as in "&state=".
    data["authorizationUrl"] = flavour.authorizeAddress + authorization.id;
    data["expiresAt"] = isoTime(authorization.expiresAtMillis);
    // This is the only time the token is handed out. The store keeps just its digest, so a lost
    // token cannot be read back.
    if (recoveryToken) data["recoveryToken"] = *recoveryToken;
    writeData(res, data);
  });
  const std::string item = base + "/([0-9a-f-]{36})";
  server.route("GET", item, [&server, accounts, recoveryPath, flavour](const httplib::Request& req,
                                                                     httplib::Response& res) {
    const Authorization authorization = ownedAuthorization(server, *accounts, req, recoveryPath);
    // Authorizations of all issuers share one table, so an id from another flavour's address must
    // be answered as unknown here.
    if (authorization.issuer != flavour.issuer) throw notFound();
    nlohmann::ordered_json data;
    data["status"] = authorization.status;
    // A pending or failed authorization shows its status alone. The flavour decides what a
    // completed one adds.
    if (authorization.status == "complete" && authorization.proof) flavour.completed(authorization, data);
    writeData(res, data);
  });
  server.route("DELETE", item, [&server, accounts, recoveryPath, flavour](const httplib::Request& req,
                                                                        httplib::Response& res) {
    const Authorization authorization = ownedAuthorization(server, *accounts, req, recoveryPath);
    if (authorization.issuer != flavour.issuer) throw notFound();
    accounts->deleteAuthorization(authorization.id);
    writeData(res, {{"deleted", true}});
  });
}

bool isNonceHash(const std::string& text) { return lowerHex64(text); }

void addAccountRoutes(BackendServer& server) {
  auto accounts = std::make_shared<AccountStore>(server.database());

  server.route("GET", "/api/v1/accounts/me", [&server, accounts](const httplib::Request& req, httplib::Response& res) {
    const std::string identityId = server.authenticate(req);
    const nlohmann::json identities = accounts->identitiesOf(identityId);
    // A library that no sign-in has been attached to is no account yet.
    if (identities.empty()) return writeData(res, nullptr);
    nlohmann::ordered_json account = *server.identities().identity(identityId);
    account["identities"] = identities;
    writeData(res, account);
  });

  server.route("POST", "/api/v1/accounts/challenge", [&server, accounts](const httplib::Request& req,
                                                                         httplib::Response& res) {
    // A challenge taken with a session is tied to its identity, and one taken without a session
    // stays open to any caller.
    const std::optional<std::string> identityId = optionalDevice(server, req);
    const std::string deviceId = requireString(parseObjectBody(req), "deviceId");
    writeData(res, accounts->createChallenge(deviceId, identityId));
  });

  server.route("POST", "/api/v1/accounts/sign-in", [&server, accounts](const httplib::Request& req,
                                                                       httplib::Response& res) {
    const std::optional<std::string> caller = optionalDevice(server, req);
    const nlohmann::json body = parseObjectBody(req);
    const std::string issuer = issuerOfMethod(requireString(body, "method"));
    const std::string proofText = requireString(body, "proof");
    const std::string challengeId = requireString(body, "challengeId");
    // A missing link means false, while the string "true" is refused. The body is checked before
    // anything is spent, so a malformed request leaves the challenge and the proof usable.
    const nlohmann::json link = body.value("link", nlohmann::json(false));
    if (!link.is_boolean()) throw validationError("Field \"link\" must be a boolean.");

    // The challenge and the proof are spent by any attempt, so neither can be replayed.
    auto challenge = accounts->spendChallenge(challengeId);
    auto proof = accounts->spendProof(proofText);
    // The hash ties the proof to this challenge. The client receives nonce N, starts the
    // authorization with the SHA-256 of N, and the proof carries that hash along. A proof obtained
    // for another challenge therefore fails here, even if it is still fresh.
    if (!challenge || !proof || proof->issuer != issuer || proof->nonceHash != sha256Hex(challenge->first))
      throw proofRefused();
    // A challenge taken with a device session belongs to that session's identity.
    if (challenge->second && challenge->second != caller) throw proofRefused();

    const std::optional<std::string> holder = accounts->identityFor(issuer, proof->subject);
    std::string identityId;
    if (link.get<bool>()) {
      if (!caller) throw unauthorized();
      // Linking a sign-in that the caller already holds is allowed and just writes the row again.
      // The check must come before attach, which would otherwise move the sign-in away from its
      // holder.
      if (holder && *holder != *caller) throw identityConflict();
      accounts->attach(*caller, issuer, proof->subject);
      identityId = *caller;
    } else {
      if (!holder) throw notRegistered();
      identityId = *holder;
    }
    IdentityStore& identities = server.identities();
    // Without link, the new session is for the holder of the sign-in, which may be a different
    // identity from the caller's.
    writeData(res, sessionAnswer(identities, identityId, identities.createSession(identityId, server.options().sessionTtlMillis)));
  });

  AuthorizationFlavour apple;
  apple.issuer = kAppleIssuer;
  // The state parameter must stay last, because the authorization id is appended to this string.
  apple.authorizeAddress = std::string(kAppleAuthorizeAddress) + "?response_mode=form_post&scope=email&state=";
  apple.nonceOf = [](const nlohmann::json& body) {
    // The client sends the hash of the challenge's nonce, not the nonce itself.
    const std::string nonce = requireString(body, "nonce");
    if (!lowerHex64(nonce)) throw validationError("Field \"nonce\" must be 64 lower-case hexadecimal characters.");
    return nonce;
  };
  // For Apple the stored result is the proof itself, passed on unchanged.
  apple.completed = [](const Authorization& authorization, nlohmann::ordered_json& data) { data["proof"] = *authorization.proof; };
  addBrowserAuthorizationRoutes(server, accounts, "/api/v1/oauth/apple/authorizations", false, apple);
  addBrowserAuthorizationRoutes(server, accounts, "/api/v1/oauth/apple/recovery/authorizations", true, apple);
  addGoogleOAuthRoutes(server, accounts);

  if (server.options().testMode) {
    // Plays the writer finishing the sign-in page: completes (or fails) the newest pending Apple
    // authorization, or the one named, for the chosen account subject.
    server.route("POST", "/test/v1/oauth/apple/complete", [accounts](const httplib::Request& req, httplib::Response& res) {
      const nlohmann::json body = parseObjectBody(req);
      const std::string subject = requireString(body, "subject");
      const std::optional<std::string> id = optionalString(body, "id");
      // Only the exact word "failed" fails the authorization; a missing outcome or any other text
      // completes it.
      const bool failed = optionalString(body, "outcome") == "failed";
      auto completed = accounts->completeAuthorization(kAppleIssuer, id, subject, failed);
      if (!completed) throw notFound();
      writeData(res, {{"id", *completed}});
    });
  }
}

}  // namespace tavrin::backend
