#pragma once
// Browser authorizations: the backend starts one for a device (or, on the recovery path, for the holder
// of a recovery token), the writer finishes it in the browser, and the device polls it and deletes it.
// Apple and Google share the routes; what a start takes and a complete one carries is each one's own.

#include "account_store.h"
#include "server.h"

#include <functional>
#include <memory>
#include <string>

namespace tavrin::backend {

/// What distinguishes one issuer's authorizations.
struct AuthorizationFlavour {
  std::string issuer;
  std::string authorizeAddress;  ///< the authorization page, to which the id is appended as `state`
  /// The nonce hash a start body binds ("" for none); throws a validation error for a bad body.
  std::function<std::string(const nlohmann::json& body)> nonceOf;
  /// Runs after a start is stored (Google keeps its purpose).
  std::function<void(const Authorization&, const nlohmann::json& body)> started;
  /// Adds what a complete authorization carries to its poll answer.
  std::function<void(const Authorization&, nlohmann::ordered_json& data)> completed;
};

/// POST `base`, GET and DELETE `base`/id.
void addBrowserAuthorizationRoutes(BackendServer& server, const std::shared_ptr<AccountStore>& accounts,
                                   const std::string& base, bool recoveryPath, const AuthorizationFlavour& flavour);

/// True for 64 lower-case hexadecimal characters.
bool isNonceHash(const std::string& text);

/// Adds the Google endpoints: authorizations for sign-in and Drive, Drive token renewal and disconnection,
/// and in test mode the hooks that finish an authorization and check a Drive access token.
void addGoogleOAuthRoutes(BackendServer& server, const std::shared_ptr<AccountStore>& accounts);

}  // namespace tavrin::backend
