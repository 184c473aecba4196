#pragma once
// Library identities and device sessions, kept in SQLite.

#include "database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::backend {

/// The administrator's library code; no other library is given it.
inline constexpr const char* kAdministratorLibraryCode = "52803164";

/// The tokens of one device session; only their SHA-256 digests are stored.
struct SessionTokens {
  std::string accessToken;
  std::string refreshToken;
  std::int64_t expiresAtMillis = 0;
};

/// Storage of the identity endpoints. Callers serialise access (the server holds one lock).
class IdentityStore {
 public:
  explicit IdentityStore(Database& db);

  /// Creates a provisional identity with a fresh, unused library code; returns its id.
  std::string createIdentity(const std::string& deviceId);
  /// The identity as the service answers it, or nothing when unknown or deleted.
  std::optional<nlohmann::ordered_json> identity(const std::string& id);
  /// Opens a new session for `identityId` valid for `ttlMillis`.
  SessionTokens createSession(const std::string& identityId, std::int64_t ttlMillis);
  /// The identity id of a live session with this access token (not expired, revoked or deleted).
  std::optional<std::string> identityForAccessToken(const std::string& accessToken);
  /// Replaces the session of `refreshToken` by a new one; the old refresh token stops working.
  std::optional<std::pair<std::string, SessionTokens>> rotate(const std::string& refreshToken,
                                                             std::int64_t ttlMillis);
  /// Marks the identity deleted and revokes all its sessions.
  void deleteIdentity(const std::string& id);
  /// Test mode: gives a live identity the administrator's role and library code; false when there is
  /// no such identity or another identity holds that code.
  bool makeAdministrator(const std::string& id);

  /// Test hooks: let an access token expire now, or revoke its whole session.
  bool expireAccessToken(const std::string& accessToken);
  bool revokeSession(const std::string& accessToken);

 private:
  Database& db_;
};

/// The session part of a session answer: {"accessToken", "refreshToken", "expiresAt"}.
nlohmann::ordered_json sessionJson(const SessionTokens& tokens);
/// A session answer's data: {"identity", "session"} of a live identity.
nlohmann::ordered_json sessionAnswer(IdentityStore& store, const std::string& identityId, const SessionTokens& tokens);

}  // namespace tavrin::backend
