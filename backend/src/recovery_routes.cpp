// Library recovery: a library binds the recovery secret it keeps in a cloud account, and a new device
// that read that secret from the cloud restores the library's session. The secret is the proof, so
// failed restores are limited per cloud account.

#include "cloud_bindings.h"
#include "api_error.h"
#include "server.h"
#include "tokens.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace tavrin::backend {
namespace {

constexpr std::size_t kMinimumSecretLength = 43;
/// Failed restores allowed per cloud account within the window; further ones wait for it to pass.
constexpr int kFailedRestoresAllowed = 5;
constexpr std::int64_t kRestoreWindowMillis = 15 * 60 * 1000;

ApiError recoveryRejected() {
  return {401, "RECOVERY_REJECTED", "errors.api.unauthorized", "Recovery credential or cloud account is invalid"};
}
ApiError tooManyRestores(std::int64_t retryAfterSeconds) {
  return {429, "RATE_LIMITED", "errors.api.rate_limited", "Too many recovery attempts for this cloud account.",
          {{"retryAfterSeconds", retryAfterSeconds}}};
}

constexpr std::int64_t kDayMillis = 24 * 60 * 60 * 1000;

// A library scheduled for deletion is restored only by a request that cancels that very deletion.
ApiError deletionPending(const std::string& userId, std::int64_t at) {
  const std::int64_t days = std::max<std::int64_t>(0, (at - nowMillis() + kDayMillis - 1) / kDayMillis);
  return {409, "DELETION_PENDING", "libraryTransfer.deletionPending", "This library is scheduled for deletion.",
          {{"userId", userId}, {"scheduledAt", isoTime(at)}, {"days", days}}};
}

bool cancelsDeletion(const nlohmann::json& body, const std::string& userId, std::int64_t at) {
  const auto cancel = body.find("cancelDeletion");
  if (cancel == body.end() || !cancel->is_object()) return false;
  return cancel->value("userId", nlohmann::json()) == userId && cancel->value("scheduledAt", nlohmann::json()) == isoTime(at);
}

struct CloudAccount {
  std::string provider;
  std::string accountId;
};

CloudAccount cloudAccountOf(const nlohmann::json& body) {
  const std::string provider = requireString(body, "provider");
  if (provider != "google_drive" && provider != "icloud")
    throw validationError("Field \"provider\" must be \"google_drive\" or \"icloud\".");
  return {provider, requireString(body, "providerAccountId")};
}

std::string secretOf(const nlohmann::json& body) {
  const std::string secret = requireString(body, "recoverySecret");
  if (secret.size() < kMinimumSecretLength) throw validationError("Field \"recoverySecret\" is too short.");
  return secret;
}

class RecoveryBindings {
 public:
  explicit RecoveryBindings(Database& db) : db_(db) {
    db_.exec(R"sql(
      CREATE TABLE IF NOT EXISTS recovery_bindings (
        provider TEXT NOT NULL,
        provider_account_id TEXT NOT NULL,
        identity_id TEXT NOT NULL REFERENCES identities(id),
        secret_digest TEXT NOT NULL,
        PRIMARY KEY (provider, provider_account_id)
      );
      CREATE TABLE IF NOT EXISTS deletion_schedules (
        identity_id TEXT PRIMARY KEY NOT NULL REFERENCES identities(id),
        at INTEGER NOT NULL
      );
      CREATE TABLE IF NOT EXISTS recovery_failures (
        provider TEXT NOT NULL,
        provider_account_id TEXT NOT NULL,
        at INTEGER NOT NULL
      );
    )sql");
  }

  /// Binds the secret to `identityId`; false when another live library holds the account.
  bool bind(const CloudAccount& account, const std::string& identityId, const std::string& secret) {
    const auto rows = db_.query(
        "SELECT b.identity_id FROM recovery_bindings b JOIN identities i ON i.id = b.identity_id "
        "WHERE b.provider = ? AND b.provider_account_id = ? AND i.deleted_at IS NULL",
        {account.provider, account.accountId});
    if (!rows.empty() && *textAt(rows.front(), 0) != identityId) return false;
    // One owner for both records: the library that binds its recovery holds the cloud account too, so
    // another library's verified sign-in cannot claim the account before this one's first sync.
    if (CloudBindings(db_).claim(account.provider, account.accountId, identityId) != identityId) return false;
    db_.run("INSERT OR REPLACE INTO recovery_bindings (provider, provider_account_id, identity_id, secret_digest) "
            "VALUES (?, ?, ?, ?)",
            {account.provider, account.accountId, identityId, sha256Hex(secret)});
    db_.run("UPDATE identities SET status = 'active' WHERE id = ?", {identityId});
    return true;
  }

  /// True when the account's live binding is `userId`'s with this secret.
  bool matches(const CloudAccount& account, const std::string& userId, const std::string& secret) {
    return !db_.query("SELECT 1 FROM recovery_bindings b JOIN identities i ON i.id = b.identity_id "
                      "WHERE b.provider = ? AND b.provider_account_id = ? AND b.identity_id = ? AND b.secret_digest = ? "
                      "AND i.deleted_at IS NULL",
                      {account.provider, account.accountId, userId, sha256Hex(secret)})
                .empty();
  }

  /// Seconds until another attempt is allowed, or 0 when one is allowed now.
  std::int64_t waitBeforeAttempt(const CloudAccount& account) {
    const std::int64_t since = nowMillis() - kRestoreWindowMillis;
    db_.run("DELETE FROM recovery_failures WHERE at <= ?", {since});
    const auto rows = db_.query(
        "SELECT COUNT(*), MIN(at) FROM recovery_failures WHERE provider = ? AND provider_account_id = ?",
        {account.provider, account.accountId});
    if (intAt(rows.front(), 0) < kFailedRestoresAllowed) return 0;
    return (intAt(rows.front(), 1) + kRestoreWindowMillis - nowMillis()) / 1000 + 1;
  }

  /// When the library `userId` is scheduled for deletion, the time in milliseconds.
  std::optional<std::int64_t> deletionScheduledAt(const std::string& userId) {
    const auto rows = db_.query("SELECT at FROM deletion_schedules WHERE identity_id = ?", {userId});
    if (rows.empty()) return std::nullopt;
    return intAt(rows.front(), 0);
  }

  void scheduleDeletion(const std::string& userId, std::int64_t at) {
    db_.run("INSERT OR REPLACE INTO deletion_schedules (identity_id, at) VALUES (?, ?)", {userId, at});
  }

  void cancelDeletion(const std::string& userId) {
    db_.run("DELETE FROM deletion_schedules WHERE identity_id = ?", {userId});
  }

  void noteFailure(const CloudAccount& account) {
    db_.run("INSERT INTO recovery_failures (provider, provider_account_id, at) VALUES (?, ?, ?)",
            {account.provider, account.accountId, nowMillis()});
  }

 private:
  Database& db_;
};

}  // namespace

void addRecoveryRoutes(BackendServer& server) {
  auto bindings = std::make_shared<RecoveryBindings>(server.database());

  server.route("POST", "/api/v1/recovery/bind", [&server, bindings](const httplib::Request& req, httplib::Response& res) {
    const std::string identityId = server.authenticate(req);
    const nlohmann::json body = parseObjectBody(req);
    const CloudAccount account = cloudAccountOf(body);
    if (!bindings->bind(account, identityId, secretOf(body)))
      throw ApiError(409, "CLOUD_ACCOUNT_BOUND", "errors.api.conflict", "This cloud account belongs to another library.",
                     {{"provider", account.provider}});
    writeData(res, {{"provider", account.provider}, {"providerAccountId", account.accountId}, {"libraryId", identityId}});
  });

  server.route("POST", "/api/v1/recovery/restore", [&server, bindings](const httplib::Request& req,
                                                                       httplib::Response& res) {
    server.idempotent(req, res, "recovery/restore", [&server, bindings](const httplib::Request& req,
                                                                         httplib::Response& res) {
      // A device session, when sent, must be valid; it does not decide which library is restored.
      if (req.has_header("authorization")) server.authenticate(req);
      const nlohmann::json body = parseObjectBody(req);
      if (const auto cancel = body.find("cancelDeletion"); cancel != body.end() && !cancel->is_null() && !cancel->is_object())
        throw validationError("Field \"cancelDeletion\" must be an object or null.");
      const std::string userId = requireString(body, "userId");
      const CloudAccount account = cloudAccountOf(body);
      const std::string secret = secretOf(body);
      requireString(body, "deviceId");
      if (const std::int64_t wait = bindings->waitBeforeAttempt(account)) throw tooManyRestores(wait);
      if (!bindings->matches(account, userId, secret)) {
        bindings->noteFailure(account);
        throw recoveryRejected();
      }
      if (const auto at = bindings->deletionScheduledAt(userId)) {
        if (!cancelsDeletion(body, userId, *at)) throw deletionPending(userId, *at);
        bindings->cancelDeletion(userId);
      }
      IdentityStore& identities = server.identities();
      writeData(res, sessionAnswer(identities, userId, identities.createSession(userId, server.options().sessionTtlMillis)));
    });
  });

  if (!server.options().testMode) return;

  // Schedules a library's deletion `days` from now, as deleting the account from another device does.
  server.route("POST", "/test/v1/identities/deletion", [&server, bindings](const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = parseObjectBody(req);
    const std::string userId = requireString(body, "userId");
    if (!server.identities().identity(userId)) throw notFound();
    const auto days = body.find("days");
    // Within a century, so the time stays a number.
    if (days == body.end() || !days->is_number_integer() || *days < 0 || *days > 36'500)
      throw validationError("Field \"days\" must be a whole number of days.");
    const std::int64_t at = nowMillis() + days->get<std::int64_t>() * kDayMillis;
    bindings->scheduleDeletion(userId, at);
    writeData(res, {{"userId", userId}, {"scheduledAt", isoTime(at)}});
  });
}

}  // namespace tavrin::backend
