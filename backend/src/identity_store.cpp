/*
 * Keeps identities and their sessions in two tables and turns presented tokens into identity ids.
 * Tokens are stored as SHA-256 digests, so lookups hash the presented token first and the plain
 * pair exists just in the SessionTokens that createSession() returns. Deletion and revocation mark
 * rows instead of removing them, so queries must filter on deleted_at and revoked themselves.
 */
#include "identity_store.h"

#include "tokens.h"

namespace tavrin::backend {

IdentityStore::IdentityStore(Database& db) : db_(db) {
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS identities (
      id TEXT PRIMARY KEY NOT NULL,
      display_uid TEXT NOT NULL UNIQUE,
      status TEXT NOT NULL,
      role TEXT,
      device_id TEXT NOT NULL,
      created_at TEXT NOT NULL,
      deleted_at TEXT
    );
    CREATE TABLE IF NOT EXISTS sessions (
      access_digest TEXT PRIMARY KEY NOT NULL,
      refresh_digest TEXT NOT NULL UNIQUE,
      identity_id TEXT NOT NULL REFERENCES identities(id),
      expires_at INTEGER NOT NULL,
      revoked INTEGER NOT NULL DEFAULT 0
    );
  )sql");
}

std::string IdentityStore::createIdentity(const std::string& deviceId) {
  const std::string id = newUuid();
  // Library codes are unique; a collision simply draws again.
  for (;;) {
    const std::string code = newLibraryCode();
    // The administrator's code is reserved for makeAdministrator() and is never drawn for an
    // ordinary identity.
    if (code == kAdministratorLibraryCode) continue;
    // Deleted identities are included, so their codes are not given out again.
    if (!db_.query("SELECT 1 FROM identities WHERE display_uid = ?", {code}).empty()) continue;
    db_.run("INSERT INTO identities (id, display_uid, status, device_id, created_at) VALUES (?, ?, 'provisional', ?, ?)",
            {id, code, deviceId, isoTime(nowMillis())});
    return id;
  }
}

std::optional<nlohmann::ordered_json> IdentityStore::identity(const std::string& id) {
  const auto rows = db_.query(
      "SELECT id, status, role, display_uid, created_at FROM identities WHERE id = ? AND deleted_at IS NULL", {id});
  if (rows.empty()) return std::nullopt;
  const SqlRow& row = rows.front();
  nlohmann::ordered_json out;
  out["id"] = *textAt(row, 0);
  out["status"] = *textAt(row, 1);
  // The role stays NULL until makeAdministrator() sets it, and the field is then left out rather
  // than sent as null.
  if (auto role = textAt(row, 2)) out["role"] = *role;
  out["displayUid"] = *textAt(row, 3);
  out["createdAt"] = *textAt(row, 4);
  return out;
}

SessionTokens IdentityStore::createSession(const std::string& identityId, std::int64_t ttlMillis) {
  // The expiry limits the access token; rotate() does not look at it.
  SessionTokens tokens{newSecret(), newSecret(), nowMillis() + ttlMillis};
  db_.run("INSERT INTO sessions (access_digest, refresh_digest, identity_id, expires_at) VALUES (?, ?, ?, ?)",
          {sha256Hex(tokens.accessToken), sha256Hex(tokens.refreshToken), identityId, tokens.expiresAtMillis});
  return tokens;
}

// The comparison is strict: a token with expires_at 1000 is already refused at 1000. Unknown,
// revoked and expired tokens, and those of deleted identities, give the same empty result.
std::optional<std::string> IdentityStore::identityForAccessToken(const std::string& accessToken) {
  const auto rows = db_.query(
      "SELECT s.identity_id FROM sessions s JOIN identities i ON i.id = s.identity_id "
      "WHERE s.access_digest = ? AND s.revoked = 0 AND s.expires_at > ? AND i.deleted_at IS NULL",
      {sha256Hex(accessToken), nowMillis()});
  if (rows.empty()) return std::nullopt;
  return textAt(rows.front(), 0);
}

std::optional<std::pair<std::string, SessionTokens>> IdentityStore::rotate(const std::string& refreshToken,
                                                                          std::int64_t ttlMillis) {
  const auto rows = db_.query(
      "SELECT s.access_digest, s.identity_id FROM sessions s JOIN identities i ON i.id = s.identity_id "
      "WHERE s.refresh_digest = ? AND s.revoked = 0 AND i.deleted_at IS NULL",
      {sha256Hex(refreshToken)});
  if (rows.empty()) return std::nullopt;
  const std::string identityId = *textAt(rows.front(), 1);
  // Revoking the row ends the old access and refresh tokens together, so presenting the same
  // refresh token again finds nothing.
  db_.run("UPDATE sessions SET revoked = 1 WHERE access_digest = ?", {*textAt(rows.front(), 0)});
  return std::make_pair(identityId, createSession(identityId, ttlMillis));
}

void IdentityStore::deleteIdentity(const std::string& id) {
  db_.run("UPDATE identities SET deleted_at = ? WHERE id = ?", {isoTime(nowMillis()), id});
  // identityForAccessToken() and rotate() already reject deleted identities through their joins;
  // this marks the session rows as well.
  db_.run("UPDATE sessions SET revoked = 1 WHERE identity_id = ?", {id});
}

bool IdentityStore::makeAdministrator(const std::string& id) {
  // Excluding id lets the current administrator be promoted again. A deleted holder still blocks
  // others, because its row keeps the unique code.
  if (!db_.query("SELECT 1 FROM identities WHERE display_uid = ? AND id <> ?", {kAdministratorLibraryCode, id}).empty())
    return false;
  // No row changes for an unknown or deleted identity, which gives false.
  return db_.run("UPDATE identities SET role = 'admin', display_uid = ? WHERE id = ? AND deleted_at IS NULL",
                 {kAdministratorLibraryCode, id}) > 0;
}

bool IdentityStore::expireAccessToken(const std::string& accessToken) {
  // Setting the expiry to 0 ends the access token while its refresh token can still be rotated.
  return db_.run("UPDATE sessions SET expires_at = 0 WHERE access_digest = ?", {sha256Hex(accessToken)}) > 0;
}

bool IdentityStore::revokeSession(const std::string& accessToken) {
  // Unlike expireAccessToken(), this stops the refresh token too.
  return db_.run("UPDATE sessions SET revoked = 1 WHERE access_digest = ?", {sha256Hex(accessToken)}) > 0;
}

nlohmann::ordered_json sessionJson(const SessionTokens& tokens) {
  nlohmann::ordered_json out;
  out["accessToken"] = tokens.accessToken;
  out["refreshToken"] = tokens.refreshToken;
  out["expiresAt"] = isoTime(tokens.expiresAtMillis);
  return out;
}

nlohmann::ordered_json sessionAnswer(IdentityStore& store, const std::string& identityId, const SessionTokens& tokens) {
  nlohmann::ordered_json data;
  // Needs an identity that exists and is not deleted, since identity() returns an empty optional
  // otherwise.
  data["identity"] = *store.identity(identityId);
  data["session"] = sessionJson(tokens);
  return data;
}

}  // namespace tavrin::backend
