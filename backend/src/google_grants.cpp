/*
 * Stores which account each identity connected, the access tokens issued, the one-use codes and
 * the purpose of each authorization. A code from mintCode becomes an account in spendCode, connect
 * records that account as the identity's grant, and renew later issues tokens from the grant
 * alone. Tokens and codes are stored as digests, so a lookup hashes the value presented and the
 * plain text cannot be read back from the database.
 */
#include "google_grants.h"

#include "tokens.h"

namespace tavrin::backend {
namespace {

// Google's Drive access tokens live an hour.
constexpr std::int64_t kAccessLifetimeMillis = 60 * 60 * 1000;
// Google's authorization codes are short-lived.
constexpr std::int64_t kCodeLifetimeMillis = 5 * 60 * 1000;

// Both branches are wrapped in SqlValue because a string and nullptr share no common type.
SqlValue optionalText(const std::optional<std::string>& text) { return text ? SqlValue(*text) : SqlValue(nullptr); }

}  // namespace

GoogleGrants::GoogleGrants(Database& db) : db_(db) {
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS google_grants (
      identity_id TEXT PRIMARY KEY NOT NULL,
      account_id TEXT NOT NULL,
      email TEXT,
      revoked INTEGER NOT NULL DEFAULT 0
    );
    CREATE TABLE IF NOT EXISTS google_access_tokens (
      digest TEXT PRIMARY KEY NOT NULL,
      account_id TEXT NOT NULL,
      email TEXT,
      identity_id TEXT,
      expires_at INTEGER NOT NULL,
      refused INTEGER NOT NULL DEFAULT 0
    );
    CREATE TABLE IF NOT EXISTS google_codes (
      digest TEXT PRIMARY KEY NOT NULL,
      account_id TEXT NOT NULL,
      email TEXT,
      expires_at INTEGER NOT NULL,
      spent INTEGER NOT NULL DEFAULT 0
    );
    CREATE TABLE IF NOT EXISTS google_authorization_purposes (
      id TEXT PRIMARY KEY NOT NULL,
      purpose TEXT NOT NULL
    );
  )sql");
}

// Every new token is made here. The row and the answer take their expiry from the same value, so
// the client is told exactly the time that check applies. A missing identity is stored as NULL.
GoogleAccess GoogleGrants::issue(const std::optional<std::string>& identityId, const std::string& accountId,
                                 const std::optional<std::string>& email) {
  GoogleAccess out{"ya29." + newSecret(), nowMillis() + kAccessLifetimeMillis, accountId, email};
  db_.run("INSERT INTO google_access_tokens (digest, account_id, email, identity_id, expires_at) VALUES (?, ?, ?, ?, ?)",
          {sha256Hex(out.accessToken), accountId, optionalText(email), optionalText(identityId), out.expiresAtMillis});
  return out;
}

GoogleAccess GoogleGrants::connect(const std::optional<std::string>& identityId, const std::string& accountId,
                                   const std::optional<std::string>& email) {
  // Replacing the row both switches the identity to the new account and clears an earlier
  // revocation. Without an identity no grant is kept, so the token cannot be renewed.
  if (identityId)
    db_.run("INSERT OR REPLACE INTO google_grants (identity_id, account_id, email, revoked) VALUES (?, ?, ?, 0)",
            {*identityId, accountId, optionalText(email)});
  return issue(identityId, accountId, email);
}

// Earlier tokens are left alone: each runs out its own hour. A missing grant and a revoked one
// give the same empty answer.
std::optional<GoogleAccess> GoogleGrants::renew(const std::string& identityId) {
  const auto rows =
      db_.query("SELECT account_id, email FROM google_grants WHERE identity_id = ? AND revoked = 0", {identityId});
  if (rows.empty()) return std::nullopt;
  return issue(identityId, *textAt(rows.front(), 0), textAt(rows.front(), 1));
}

// The grant is deleted so that renew finds nothing, but the token rows stay, marked refused.
// Tokens issued without an identity do not match and are unaffected.
void GoogleGrants::forget(const std::string& identityId) {
  db_.run("DELETE FROM google_grants WHERE identity_id = ?", {identityId});
  db_.run("UPDATE google_access_tokens SET refused = 1 WHERE identity_id = ?", {identityId});
}

// A token is good only while its expiry lies strictly in the future, which is why expire can end
// it at once by writing the current time.
std::optional<GoogleAccess> GoogleGrants::check(const std::string& accessToken) {
  const auto rows = db_.query(
      "SELECT account_id, email, expires_at FROM google_access_tokens WHERE digest = ? AND refused = 0 AND expires_at > ?",
      {sha256Hex(accessToken), nowMillis()});
  if (rows.empty()) return std::nullopt;
  return GoogleAccess{accessToken, intAt(rows.front(), 2), *textAt(rows.front(), 0), textAt(rows.front(), 1)};
}

// The result tells whether the token's row exists, so expiring an already expired token is true
// again.
bool GoogleGrants::expire(const std::string& accessToken) {
  return db_.run("UPDATE google_access_tokens SET expires_at = ? WHERE digest = ?", {nowMillis(), sha256Hex(accessToken)}) > 0;
}

std::string GoogleGrants::mintCode(const std::string& accountId, const std::optional<std::string>& email) {
  const std::string code = newSecret();
  db_.run("INSERT INTO google_codes (digest, account_id, email, expires_at) VALUES (?, ?, ?, ?)",
          {sha256Hex(code), accountId, optionalText(email), nowMillis() + kCodeLifetimeMillis});
  return code;
}

// Reading and marking the code are two separate statements, so its single use depends on callers
// being serialised.
std::optional<std::pair<std::string, std::optional<std::string>>> GoogleGrants::spendCode(const std::string& code) {
  const std::string digest = sha256Hex(code);
  const auto rows = db_.query("SELECT account_id, email FROM google_codes WHERE digest = ? AND spent = 0 AND expires_at > ?",
                              {digest, nowMillis()});
  if (rows.empty()) return std::nullopt;
  db_.run("UPDATE google_codes SET spent = 1 WHERE digest = ?", {digest});
  return std::make_pair(*textAt(rows.front(), 0), textAt(rows.front(), 1));
}

void GoogleGrants::setPurpose(const std::string& authorizationId, const std::string& purpose) {
  db_.run("INSERT OR REPLACE INTO google_authorization_purposes (id, purpose) VALUES (?, ?)", {authorizationId, purpose});
}

// An authorization with no stored purpose counts as a sign-in.
std::string GoogleGrants::purposeOf(const std::string& authorizationId) {
  const auto rows = db_.query("SELECT purpose FROM google_authorization_purposes WHERE id = ?", {authorizationId});
  return rows.empty() ? "login" : *textAt(rows.front(), 0);
}

// Refuses the account's tokens, whichever identity they belong to, and keeps the grants as revoked
// until connect replaces them. The result counts grants, not tokens, and includes those revoked
// before.
int GoogleGrants::revokeAccount(const std::string& accountId) {
  db_.run("UPDATE google_access_tokens SET refused = 1 WHERE account_id = ?", {accountId});
  return db_.run("UPDATE google_grants SET revoked = 1 WHERE account_id = ?", {accountId});
}

}  // namespace tavrin::backend
