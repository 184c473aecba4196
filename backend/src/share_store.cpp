/*
 * Keeps shares as rows of one SQLite table and moves each through its life: inserted as reserved,
 * given content, activated, revised and finally revoked. Reads turn whole rows into Share values;
 * writes are single UPDATE statements addressed by id. Apart from the conditions inside revise(),
 * the order of these steps is not enforced here, so the caller checks status and expiry before it
 * writes.
 */
#include "share_store.h"

namespace tavrin::backend {
namespace {

// shareOf() reads these by position, so the order here and the indexes there must change together;
// content, for example, is index 8.
constexpr const char* kColumns =
    "id, identity_id, token, source_document_id, owner_envelope, revision, status, expires_at_ms, content, manifest_hash, preview";

// The fields dereferenced here are ones that reserve() fills in for every row; the nullable
// columns stay optional.
Share shareOf(const SqlRow& row) {
  Share share;
  share.id = *textAt(row, 0);
  share.identityId = *textAt(row, 1);
  share.token = *textAt(row, 2);
  share.sourceDocumentId = textAt(row, 3);
  share.ownerEnvelope = textAt(row, 4);
  share.revision = intAt(row, 5);
  share.status = *textAt(row, 6);
  share.expiresAtMillis = intAt(row, 7);
  share.content = textAt(row, 8);
  share.manifestHash = textAt(row, 9);
  share.preview = textAt(row, 10);
  return share;
}

SqlValue orNull(const std::optional<std::string>& text) { return text ? SqlValue(*text) : SqlValue(nullptr); }

}  // namespace

// Existing tables are kept as they are, so a column added to this text would not appear in an
// older database file. The index matches the owner filter and id order of owned().
ShareStore::ShareStore(Database& db) : db_(db) {
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS shares (
      id TEXT PRIMARY KEY,
      identity_id TEXT NOT NULL,
      token TEXT NOT NULL UNIQUE,
      source_document_id TEXT,
      owner_envelope TEXT,
      revision INTEGER NOT NULL DEFAULT 0,
      status TEXT NOT NULL,
      expires_at_ms INTEGER NOT NULL,
      content TEXT,
      manifest_hash TEXT,
      preview TEXT
    );
    CREATE INDEX IF NOT EXISTS shares_by_owner ON shares (identity_id, id);
  )sql");
}

// The lookup turns a duplicate token into false before the UNIQUE constraint can fail the insert.
// Revoked shares keep their row, so their tokens stay taken.
bool ShareStore::reserve(const Share& share) {
  if (byToken(share.token)) return false;
  db_.run("INSERT INTO shares (id, identity_id, token, source_document_id, owner_envelope, revision, status, expires_at_ms) "
          "VALUES (?, ?, ?, ?, ?, 0, 'reserved', ?)",
          {share.id, share.identityId, share.token, orNull(share.sourceDocumentId), orNull(share.ownerEnvelope),
           share.expiresAtMillis});
  return true;
}

std::optional<Share> ShareStore::byId(const std::string& id) {
  const auto rows = db_.query(std::string("SELECT ") + kColumns + " FROM shares WHERE id = ?", {id});
  if (rows.empty()) return std::nullopt;
  return shareOf(rows.front());
}

std::optional<Share> ShareStore::byToken(const std::string& token) {
  const auto rows = db_.query(std::string("SELECT ") + kColumns + " FROM shares WHERE token = ?", {token});
  if (rows.empty()) return std::nullopt;
  return shareOf(rows.front());
}

// Continuing after an id instead of counting an offset keeps pages steady when shares are added
// between requests.
std::vector<Share> ShareStore::owned(const std::string& identityId, const std::string& afterId, int limit) {
  std::vector<Share> shares;
  for (const auto& row : db_.query(std::string("SELECT ") + kColumns +
                                       " FROM shares WHERE identity_id = ? AND id > ? ORDER BY id LIMIT ?",
                                   {identityId, afterId, static_cast<std::int64_t>(limit)}))
    shares.push_back(shareOf(row));
  return shares;
}

// Content and hash change in one statement, so neither is stored without the other.
void ShareStore::storeContent(const std::string& id, const std::string& content, const std::string& manifestHash) {
  db_.run("UPDATE shares SET content = ?, manifest_hash = ? WHERE id = ?", {content, manifestHash, id});
}

void ShareStore::activate(const std::string& id, const std::optional<std::string>& preview) {
  db_.run("UPDATE shares SET status = 'active', preview = ? WHERE id = ?", {orNull(preview), id});
}

bool ShareStore::revise(const std::string& id, std::int64_t expectedRevision, const std::string& content,
                        const std::string& manifestHash, const std::string& ownerEnvelope,
                        const std::optional<std::string>& preview) {
  // The WHERE clause is the concurrency check: a stale revision or an inactive share matches no
  // row, so the count is 0 and the result false.
  return db_.run("UPDATE shares SET content = ?, manifest_hash = ?, owner_envelope = ?, preview = ?, revision = revision + 1 "
                 "WHERE id = ? AND revision = ? AND status = 'active'",
                 {content, manifestHash, ownerEnvelope, orNull(preview), id, expectedRevision}) == 1;
}

// The row and its token remain, which lets a later public read tell a revoked share from an
// unknown one.
void ShareStore::revoke(const std::string& id) {
  db_.run("UPDATE shares SET status = 'revoked', content = NULL, manifest_hash = NULL, preview = NULL WHERE id = ?", {id});
}

}  // namespace tavrin::backend
