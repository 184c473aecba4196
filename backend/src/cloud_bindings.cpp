/*
 * Keeps one row per cloud account and settles, inside one transaction, which identity holds it.
 */
#include "cloud_bindings.h"

#include "tokens.h"

namespace tavrin::backend {

CloudBindings::CloudBindings(Database& db) : db_(db) {
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS cloud_bindings (
      provider TEXT NOT NULL,
      provider_account_id TEXT NOT NULL,
      identity_id TEXT NOT NULL REFERENCES identities(id),
      bound_at TEXT NOT NULL,
      PRIMARY KEY (provider, provider_account_id)
    );
  )sql");
}

std::string CloudBindings::claim(const std::string& provider, const std::string& providerAccountId,
                                 const std::string& identityId) {
  return inTransaction(db_, [&] {
    // The join hides a binding whose identity is deleted, so such an account counts as free
    // although its row is still in the table.
    const auto holders = db_.query(
        "SELECT b.identity_id FROM cloud_bindings b JOIN identities i ON i.id = b.identity_id "
        "WHERE b.provider = ? AND b.provider_account_id = ? AND i.deleted_at IS NULL",
        {provider, providerAccountId});
    if (!holders.empty()) return *textAt(holders.front(), 0);
    // REPLACE is needed because a deleted library's row may still occupy this primary key; a plain
    // INSERT would fail on it.
    db_.run("INSERT OR REPLACE INTO cloud_bindings (provider, provider_account_id, identity_id, bound_at) VALUES (?, ?, ?, ?)",
            {provider, providerAccountId, identityId, isoTime(nowMillis())});
    return identityId;
  });
}

}  // namespace tavrin::backend
