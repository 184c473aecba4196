/*
 * Stores and returns answers encrypted under a key computed from the scope and the idempotency
 * key. remember() seals a body and inserts it under a digest of the key; find() looks up that
 * digest and opens the body with the key the caller presents. The constructor must come first, as
 * it initialises libsodium, creates the table and moves rows over from an earlier one.
 */
#include "idempotent_answers.h"

#include "tokens.h"

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace tavrin::backend {
namespace {

using SealKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// The same scope and key give the same seal key, so none has to be stored. Changing this text or
// its layout would make existing rows impossible to open.
SealKey sealKey(const std::string& scope, const std::string& key) {
  SealKey out{};
  const std::string material = "tavrin-backend remembered answer\n" + scope + '\n' + key;
  crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(material.data()), material.size(),
                     nullptr, 0);
  return out;
}

std::string keyDigest(const std::string& key) { return sha256Hex(key); }

std::string toHex(const std::vector<unsigned char>& bytes) {
  // The extra character is for the NUL that sodium_bin2hex writes: 2 bytes need 5 characters, and
  // pop_back() leaves 4.
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
  out.pop_back();
  return out;
}

// nonce || secretbox(body), as hex.
std::string seal(const std::string& scope, const std::string& key, const std::string& body) {
  // 24 bytes of nonce, 16 of authentication tag, then the text: a 10-byte body gives 50 bytes, or
  // 100 hex digits.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + body.size());
  // The seal key repeats for the same scope and key, so a fresh nonce must make each sealing
  // different.
  randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
  const SealKey k = sealKey(scope, key);
  crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(body.data()),
                        body.size(), sealed.data(), k.data());
  return toHex(sealed);
}

std::string open(const std::string& scope, const std::string& key, const std::string& hex) {
  std::vector<unsigned char> sealed(hex.size() / 2);
  std::size_t length = 0;
  // The length check also protects the subtraction below, which would wrap around for fewer than
  // 40 bytes.
  if (sodium_hex2bin(sealed.data(), sealed.size(), hex.data(), hex.size(), nullptr, &length, nullptr) != 0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    throw std::runtime_error("a remembered answer is damaged");
  std::string body(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  const SealKey k = sealKey(scope, key);
  // Fails if the key differs or a stored byte was changed, so a damaged row throws instead of
  // yielding a wrong body.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(body.data()), sealed.data() + crypto_secretbox_NONCEBYTES,
                                 length - crypto_secretbox_NONCEBYTES, sealed.data(), k.data()) != 0)
    throw std::runtime_error("a remembered answer is damaged");
  return body;
}

}  // namespace

IdempotentAnswers::IdempotentAnswers(Database& db) : db_(db) {
  // A return of 1 means libsodium was already initialised, so just negative values count as
  // failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS sealed_answers (
      scope TEXT NOT NULL,
      key_digest TEXT NOT NULL,
      request_digest TEXT NOT NULL,
      status INTEGER NOT NULL,
      sealed TEXT NOT NULL,
      PRIMARY KEY (scope, key_digest)
    );
  )sql");
  // Older stand-ins kept answers, tokens included, in the clear: seal them and drop the old table.
  if (db_.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'idempotent_answers'").empty()) return;
  // Copying and dropping share one transaction, so an interrupted move leaves the old table to be
  // tried again at the next start.
  inTransaction(db_, [this] {
    for (const auto& row : db_.query("SELECT scope, key, request_digest, status, body FROM idempotent_answers")) {
      const std::string scope = *textAt(row, 0);
      const std::string key = *textAt(row, 1);
      // A row already sealed for the same scope and key wins over the old one.
      db_.run("INSERT OR IGNORE INTO sealed_answers (scope, key_digest, request_digest, status, sealed) VALUES (?, ?, ?, ?, ?)",
              {scope, keyDigest(key), *textAt(row, 2), intAt(row, 3), seal(scope, key, *textAt(row, 4))});
    }
    db_.exec("DROP TABLE idempotent_answers");
  });
  // The dropped pages were zeroed (secure_delete); the checkpoint clears their copies from the log.
  db_.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

std::optional<RememberedAnswer> IdempotentAnswers::find(const std::string& scope, const std::string& key) {
  const auto rows = db_.query("SELECT request_digest, status, sealed FROM sealed_answers WHERE scope = ? AND key_digest = ?",
                              {scope, keyDigest(key)});
  if (rows.empty()) return std::nullopt;
  const SqlRow& row = rows.front();
  return RememberedAnswer{*textAt(row, 0), static_cast<int>(intAt(row, 1)), open(scope, key, *textAt(row, 2))};
}

// A plain INSERT: a second answer for the same scope and key violates the primary key rather than
// replacing the first.
void IdempotentAnswers::remember(const std::string& scope, const std::string& key, const RememberedAnswer& answer) {
  db_.run("INSERT INTO sealed_answers (scope, key_digest, request_digest, status, sealed) VALUES (?, ?, ?, ?, ?)",
          {scope, keyDigest(key), answer.requestDigest, static_cast<std::int64_t>(answer.status),
           seal(scope, key, answer.body)});
}

}  // namespace tavrin::backend
