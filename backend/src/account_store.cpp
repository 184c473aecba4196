/*
 * Keeps the state of account sign-in in SQLite: which issuer and subject belong to which identity,
 * and the short-lived challenges, authorizations and proofs. An authorization starts pending with
 * the hash of a nonce. Completing it mints a proof that carries the same hash, and the sign-in
 * later spends that proof together with the challenge whose nonce was hashed. Spending sets a flag
 * and leaves the row in place, and lookups compare expiry times in milliseconds with the current
 * time.
 */
#include "account_store.h"

#include "tokens.h"

namespace tavrin::backend {
namespace {

constexpr std::int64_t kChallengeLifetimeMillis = 10 * 60 * 1000;
constexpr std::int64_t kAuthorizationLifetimeMillis = 10 * 60 * 1000;
// A proof's time runs from its minting, so it can outlast its authorization: one completed in
// minute 9 of 10 gives a proof that is good until minute 14.
constexpr std::int64_t kProofLifetimeMillis = 5 * 60 * 1000;

}  // namespace

// The tables are created only when absent, so the constructor can run on each start, but a column
// added here will not reach a table that already exists. The key on issuer and subject gives a
// sign-in one identity at most, while an identity may have several sign-ins.
AccountStore::AccountStore(Database& db) : db_(db) {
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS account_identities (
      issuer TEXT NOT NULL,
      subject TEXT NOT NULL,
      identity_id TEXT NOT NULL REFERENCES identities(id),
      created_at TEXT NOT NULL,
      PRIMARY KEY (issuer, subject)
    );
    CREATE TABLE IF NOT EXISTS account_challenges (
      id TEXT PRIMARY KEY NOT NULL,
      nonce TEXT NOT NULL,
      device_id TEXT NOT NULL,
      identity_id TEXT,
      expires_at INTEGER NOT NULL,
      spent INTEGER NOT NULL DEFAULT 0
    );
    CREATE TABLE IF NOT EXISTS oauth_authorizations (
      id TEXT PRIMARY KEY NOT NULL,
      issuer TEXT NOT NULL,
      nonce_hash TEXT NOT NULL,
      identity_id TEXT,
      recovery_digest TEXT,
      status TEXT NOT NULL,
      proof TEXT,
      created_at INTEGER NOT NULL,
      expires_at INTEGER NOT NULL
    );
    CREATE TABLE IF NOT EXISTS account_proofs (
      digest TEXT PRIMARY KEY NOT NULL,
      issuer TEXT NOT NULL,
      subject TEXT NOT NULL,
      nonce_hash TEXT NOT NULL,
      expires_at INTEGER NOT NULL,
      spent INTEGER NOT NULL DEFAULT 0
    );
  )sql");
}

// The join leaves out deleted identities, so a sign-in whose library was deleted has no holder,
// even though its row remains.
std::optional<std::string> AccountStore::identityFor(const std::string& issuer, const std::string& subject) {
  const auto rows = db_.query(
      "SELECT a.identity_id FROM account_identities a JOIN identities i ON i.id = a.identity_id "
      "WHERE a.issuer = ? AND a.subject = ? AND i.deleted_at IS NULL",
      {issuer, subject});
  if (rows.empty()) return std::nullopt;
  return textAt(rows.front(), 0);
}

// The replace takes the sign-in from whoever holds it, so callers must first ask identityFor. It
// also renews created_at, which moves the sign-in in the order of identitiesOf.
void AccountStore::attach(const std::string& identityId, const std::string& issuer, const std::string& subject) {
  // A sign-in left behind by a deleted library is free again.
  db_.run("INSERT OR REPLACE INTO account_identities (issuer, subject, identity_id, created_at) VALUES (?, ?, ?, ?)",
          {issuer, subject, identityId, isoTime(nowMillis())});
}

// An identity without sign-ins gives an empty array, not null; the accounts/me route tests for
// that.
nlohmann::json AccountStore::identitiesOf(const std::string& identityId) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& row :
       db_.query("SELECT issuer, subject FROM account_identities WHERE identity_id = ? ORDER BY created_at, issuer",
                 {identityId}))
    out.push_back({{"issuer", *textAt(row, 0)}, {"subject", *textAt(row, 1)}});
  return out;
}

nlohmann::ordered_json AccountStore::createChallenge(const std::string& deviceId,
                                                    const std::optional<std::string>& identityId) {
  nlohmann::ordered_json out;
  out["id"] = newUuid();
  // The nonce is stored in clear because spendChallenge has to return it for hashing.
  out["nonce"] = newSecret();
  db_.run("INSERT INTO account_challenges (id, nonce, device_id, identity_id, expires_at) VALUES (?, ?, ?, ?, ?)",
          {out["id"].get<std::string>(), out["nonce"].get<std::string>(), deviceId,
           identityId ? SqlValue(*identityId) : SqlValue(nullptr), nowMillis() + kChallengeLifetimeMillis});
  return out;
}

// Returns the nonce and the identity the challenge was bound to, if any. Unknown, spent and
// expired ids all give nullopt.
std::optional<std::pair<std::string, std::optional<std::string>>> AccountStore::spendChallenge(
    const std::string& challengeId) {
  const auto rows = db_.query(
      "SELECT nonce, identity_id FROM account_challenges WHERE id = ? AND spent = 0 AND expires_at > ?",
      {challengeId, nowMillis()});
  if (rows.empty()) return std::nullopt;
  db_.run("UPDATE account_challenges SET spent = 1 WHERE id = ?", {challengeId});
  return std::make_pair(*textAt(rows.front(), 0), textAt(rows.front(), 1));
}

Authorization AccountStore::startAuthorization(const std::string& issuer, const std::string& nonceHash,
                                               const std::optional<std::string>& identityId,
                                               const std::optional<std::string>& recoveryToken) {
  Authorization out;
  out.id = newUuid();
  out.issuer = issuer;
  out.identityId = identityId;
  // Only the digest goes into the row; the caller keeps the token and must deliver it.
  if (recoveryToken) out.recoveryDigest = sha256Hex(*recoveryToken);
  out.status = "pending";
  out.nonceHash = nonceHash;
  out.expiresAtMillis = nowMillis() + kAuthorizationLifetimeMillis;
  db_.run(
      "INSERT INTO oauth_authorizations (id, issuer, nonce_hash, identity_id, recovery_digest, status, created_at, "
      "expires_at) VALUES (?, ?, ?, ?, ?, 'pending', ?, ?)",
      {out.id, issuer, nonceHash, identityId ? SqlValue(*identityId) : SqlValue(nullptr),
       out.recoveryDigest ? SqlValue(*out.recoveryDigest) : SqlValue(nullptr), nowMillis(), out.expiresAtMillis});
  return out;
}

// Finds a row of any issuer and status, so the caller has to check the issuer and the ownership.
std::optional<Authorization> AccountStore::authorization(const std::string& id) {
  const auto rows = db_.query(
      "SELECT id, issuer, identity_id, recovery_digest, status, proof, expires_at, nonce_hash FROM oauth_authorizations "
      "WHERE id = ?",
      {id});
  if (rows.empty()) return std::nullopt;
  const SqlRow& row = rows.front();
  // The indexes follow the SELECT list and the arguments follow the struct's fields, so
  // nonce_hash, column 7, comes before proof, column 5. A change to either order must be made here
  // and in pendingAuthorization.
  Authorization out{*textAt(row, 0), *textAt(row, 1), textAt(row, 2), textAt(row, 3), *textAt(row, 4), *textAt(row, 7),
                    textAt(row, 5), intAt(row, 6)};
  // Past its expiry a pending authorization can no longer complete.
  if (out.status == "pending" && out.expiresAtMillis <= nowMillis()) out.status = "failed";
  return out;
}

void AccountStore::deleteAuthorization(const std::string& id) {
  db_.run("DELETE FROM oauth_authorizations WHERE id = ?", {id});
}

std::optional<Authorization> AccountStore::pendingAuthorization(const std::string& issuer,
                                                               const std::optional<std::string>& id) {
  const std::string columns = "SELECT id, issuer, identity_id, recovery_digest, status, proof, expires_at, nonce_hash "
                              "FROM oauth_authorizations ";
  // With an id, the row must also match the issuer and still be open. Without one, the newest open
  // row of the issuer is taken, and rowid decides between rows created in the same millisecond.
  const auto rows =
      id ? db_.query(columns + "WHERE id = ? AND issuer = ? AND status = 'pending' AND expires_at > ?",
                     {*id, issuer, nowMillis()})
         : db_.query(columns + "WHERE issuer = ? AND status = 'pending' AND expires_at > ? "
                               "ORDER BY created_at DESC, rowid DESC LIMIT 1",
                     {issuer, nowMillis()});
  if (rows.empty()) return std::nullopt;
  const SqlRow& row = rows.front();
  return Authorization{*textAt(row, 0), *textAt(row, 1), textAt(row, 2), textAt(row, 3), *textAt(row, 4),
                       *textAt(row, 7),  textAt(row, 5), intAt(row, 6)};
}

// The update does not look at the current status; completeAuthorization passes only ids that it
// has just found pending.
void AccountStore::failAuthorization(const std::string& id) {
  db_.run("UPDATE oauth_authorizations SET status = 'failed' WHERE id = ?", {id});
}

// The result is stored readable, so that a later poll can hand it to the client.
void AccountStore::finishAuthorization(const std::string& id, const std::string& result) {
  db_.run("UPDATE oauth_authorizations SET status = 'complete', proof = ? WHERE id = ?", {result, id});
}

// Only the digest is stored here, so the returned string is the sole usable form of the proof. The
// nonce hash must be the authorization's own, or the sign-in will refuse the proof.
std::string AccountStore::mintProof(const std::string& issuer, const std::string& subject, const std::string& nonceHash) {
  const std::string proof = newSecret();
  db_.run("INSERT INTO account_proofs (digest, issuer, subject, nonce_hash, expires_at) VALUES (?, ?, ?, ?, ?)",
          {sha256Hex(proof), issuer, subject, nonceHash, nowMillis() + kProofLifetimeMillis});
  return proof;
}

std::optional<std::string> AccountStore::completeAuthorization(const std::string& issuer,
                                                               const std::optional<std::string>& id,
                                                               const std::string& subject, bool failed) {
  const auto pending = pendingAuthorization(issuer, id);
  if (!pending) return std::nullopt;
  // A failed authorization gets no proof. Otherwise the proof is minted first, as an argument, so
  // a row is never marked complete before its proof exists.
  if (failed)
    failAuthorization(pending->id);
  else
    finishAuthorization(pending->id, mintProof(issuer, subject, pending->nonceHash));
  return pending->id;
}

std::optional<AccountProof> AccountStore::spendProof(const std::string& proof) {
  // Proofs are kept by digest, so the given text is hashed before the lookup.
  const std::string digest = sha256Hex(proof);
  const auto rows = db_.query(
      "SELECT issuer, subject, nonce_hash FROM account_proofs WHERE digest = ? AND spent = 0 AND expires_at > ?",
      {digest, nowMillis()});
  // An unknown, spent or expired proof gives the same empty result.
  if (rows.empty()) return std::nullopt;
  db_.run("UPDATE account_proofs SET spent = 1 WHERE digest = ?", {digest});
  return AccountProof{*textAt(rows.front(), 0), *textAt(rows.front(), 1), *textAt(rows.front(), 2)};
}

}  // namespace tavrin::backend
