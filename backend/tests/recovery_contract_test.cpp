// Library recovery over loopback: binding a recovery secret, restoring with it, and the limit on
// failed restores per cloud account.

#include "backend_fixture.h"

namespace tavrin::backend::testing {
namespace {

// Runs the recovery endpoints over HTTP and checks the status and error code of each answer. A
// test bootstraps a library, binds a cloud account to it with the library's access token, and then
// restores with the library id, account and secret instead of that token. The binding made first
// is what later restores are checked against, so the order of calls matters. The second fixture
// starts the server in test mode, where extra routes can schedule a deletion or name an
// administrator. The constant here is the secret that bind sends by default, while restore has to
// be given one explicitly.
const std::string kSecret(64, 'a');

class RecoveryTest : public BackendTest {
 protected:
  // Returns the answer unchecked, so the same helper serves accepted and refused binds. The token
  // travels in the headers that device() builds, not in the body.
  httplib::Result bind(const std::string& token, const std::string& account, const std::string& secret = kSecret) {
    const nlohmann::json body = {{"provider", "icloud"}, {"providerAccountId", account}, {"recoverySecret", secret}};
    return post("/api/v1/recovery/bind", body.dump(), device(token));
  }
  // No session is sent unless the caller puts one into `headers`, because a new device has only
  // the id, the account and the secret. The same argument carries the idempotency key.
  httplib::Result restore(const std::string& userId, const std::string& account, const std::string& secret,
                          httplib::Headers headers = {}) {
    const nlohmann::json body = {{"userId", userId}, {"provider", "icloud"}, {"providerAccountId", account},
                                 {"recoverySecret", secret}, {"deviceId", "device-new"}};
    return post("/api/v1/recovery/restore", body.dump(), headers);
  }
};

TEST_F(RecoveryTest, ABoundSecretRestoresTheLibraryOnANewDeviceAndActivatesIt) {
  const auto library = bootstrap("k1", "device-old");
  const std::string userId = library.at("identity").at("id");
  EXPECT_EQ(library.at("identity").at("status"), "provisional");
  auto bound = bind(library.at("session").at("accessToken"), "_acct");
  ASSERT_EQ(bound->status, 200);
  // The library id is the identity's id, which is why the tests can pass identity.id to restore.
  EXPECT_EQ(json(bound).at("data").at("libraryId"), userId);
  // Binding again with the same secret, as a retry after a crash does, is fine.
  EXPECT_EQ(bind(library.at("session").at("accessToken"), "_acct")->status, 200);

  // Status goes from provisional after bootstrap to active in this answer. The key is sent so that
  // the repeat below can be recognised as the same request; comparing whole bodies there would
  // expose a second session with a different access token.
  auto restored = restore(userId, "_acct", kSecret, {{"idempotency-key", "restore-1"}});
  ASSERT_EQ(restored->status, 200);
  const auto data = json(restored).at("data");
  EXPECT_EQ(data.at("identity").at("id"), userId);
  EXPECT_EQ(data.at("identity").at("status"), "active");
  EXPECT_TRUE(data.at("session").at("accessToken").is_string());
  // A retry with the same key answers the same session.
  EXPECT_EQ(restore(userId, "_acct", kSecret, {{"idempotency-key", "restore-1"}})->body, restored->body);

  // Another library cannot take the account over.
  const std::string other = bootstrap("k2", "device-other").at("session").at("accessToken");
  // The second library brings a secret of its own, and the answer is still a conflict over the
  // account, so a different secret does not replace the existing binding.
  auto taken = bind(other, "_acct", std::string(64, 'b'));
  ASSERT_EQ(taken->status, 409);
  EXPECT_EQ(errorCode(taken), "CLOUD_ACCOUNT_BOUND");
}

TEST_F(RecoveryTest, TheLibraryHoldingTheRecoveryAlsoHoldsTheCloudAccount) {
  // Claims an account for the token's library without any recovery secret. Bind and this route
  // have to respect each other's claims, so the test uses them in both orders.
  const auto verify = [&](const std::string& token, const std::string& account) {
    const nlohmann::json body = {{"provider", "icloud"}, {"providerAccountId", account}};
    return post("/api/v1/library/cloud-binding/verify", body.dump(), device(token));
  };
  const std::string first = bootstrap("k1", "device-a").at("session").at("accessToken");
  const std::string second = bootstrap("k2", "device-b").at("session").at("accessToken");
  // Bound for recovery but not yet synced: another library's sign-in cannot claim the account.
  ASSERT_EQ(bind(first, "_bound")->status, 200);
  auto claimed = verify(second, "_bound");
  ASSERT_EQ(claimed->status, 409);
  EXPECT_EQ(errorCode(claimed), "CLOUD_ACCOUNT_BOUND");
  // The library that holds the recovery binding can still connect the account itself, even after
  // the other library's refused attempt.
  EXPECT_EQ(verify(first, "_bound")->status, 200);
  // The other way round: an account another library connected is not bound for recovery.
  ASSERT_EQ(verify(second, "_connected")->status, 200);
  auto taken = bind(first, "_connected");
  ASSERT_EQ(taken->status, 409);
  EXPECT_EQ(errorCode(taken), "CLOUD_ACCOUNT_BOUND");
}

TEST_F(RecoveryTest, WrongSecretsAreRefusedAndLimitedPerCloudAccount) {
  const auto library = bootstrap("k1", "device-old");
  const std::string userId = library.at("identity").at("id");
  ASSERT_EQ(bind(library.at("session").at("accessToken"), "_acct")->status, 200);
  // Both accounts belong to the same library, so the success with `_other` further down shows that
  // the failures are counted per account and not per library.
  ASSERT_EQ(bind(library.at("session").at("accessToken"), "_other")->status, 200);

  // The wrong secret has the same length as the right one, so it is refused as a credential with
  // 401 and not as malformed input with 400. Five failures use up the allowance for `_acct`.
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto refused = restore(userId, "_acct", std::string(64, 'f'));
    ASSERT_EQ(refused->status, 401);
    EXPECT_EQ(errorCode(refused), "RECOVERY_REJECTED");
    EXPECT_EQ(json(refused).at("error").at("message"), "Recovery credential or cloud account is invalid");
  }
  // The account id with the right secret but another library's id proves nothing either.
  auto limited = restore(userId, "_acct", kSecret);
  // The sixth attempt carries the correct secret and is refused all the same: once the limit is
  // reached, knowing the secret does not help until the wait is over.
  ASSERT_EQ(limited->status, 429);
  EXPECT_EQ(errorCode(limited), "RATE_LIMITED");
  EXPECT_GT(json(limited).at("error").at("messageParams").at("retryAfterSeconds").get<int>(), 0);
  // Other cloud accounts are not held back.
  EXPECT_EQ(restore(userId, "_other", kSecret)->status, 200);
  // An unknown library id gets the same 401 as a wrong secret, not a 404 that would tell the
  // caller which ids exist.
  EXPECT_EQ(restore("someone-else", "_other", kSecret)->status, 401);
}

TEST_F(RecoveryTest, RefusesMalformedRequestsAndBindsOnlyWithASession) {
  // The one-character secret is too short as well, but the absent session decides the answer: 401
  // comes before the 400 for a malformed body.
  EXPECT_EQ(post("/api/v1/recovery/bind", R"({"provider":"icloud","providerAccountId":"a","recoverySecret":"x"})")->status, 401);
  const std::string token = bootstrap().at("session").at("accessToken");
  // Tests both sides of the minimum length: 42 characters are refused and 43 accepted.
  auto shortSecret = bind(token, "_acct", std::string(42, 'a'));
  EXPECT_EQ(shortSecret->status, 400);
  EXPECT_EQ(errorCode(shortSecret), "VALIDATION_ERROR");
  EXPECT_EQ(bind(token, "_acct", std::string(43, 'a'))->status, 200);
  // Each body has a single defect: no userId, a provider that is not accepted, or no deviceId. The
  // secret is well formed in all three, so it cannot be the cause of the 400.
  const nlohmann::json bad[] = {
      {{"provider", "icloud"}, {"providerAccountId", "a"}, {"recoverySecret", kSecret}, {"deviceId", "d"}},
      {{"userId", "u"}, {"provider", "dropbox"}, {"providerAccountId", "a"}, {"recoverySecret", kSecret}, {"deviceId", "d"}},
      {{"userId", "u"}, {"provider", "icloud"}, {"providerAccountId", "a"}, {"recoverySecret", kSecret}},
  };
  for (const auto& body : bad) {
    auto res = post("/api/v1/recovery/restore", body.dump());
    EXPECT_EQ(res->status, 400) << body.dump();
    EXPECT_EQ(errorCode(res), "VALIDATION_ERROR");
  }
  EXPECT_EQ(restore("u", "_acct", kSecret, device("not-a-session"))->status, 401);
}

// In test mode the stand-in can schedule a library's deletion and make an administrator.
class RecoveryHooksTest : public RecoveryTest {
 protected:
  // Replaces the inherited set-up. Passing true turns on test mode, which the `/test/v1` routes
  // used below depend on.
  void SetUp() override { startServer(true); }
  // Account and secret are fixed to the pair the test binds, so the cancellation object is the
  // only thing that can change the outcome.
  httplib::Result restoreCancelling(const std::string& userId, const nlohmann::json& cancel) {
    const nlohmann::json body = {{"userId", userId}, {"provider", "icloud"}, {"providerAccountId", "_acct"},
                                 {"recoverySecret", kSecret}, {"cancelDeletion", cancel}, {"deviceId", "device-new"}};
    return post("/api/v1/recovery/restore", body.dump());
  }
};

TEST_F(RecoveryHooksTest, ALibraryScheduledForDeletionIsRestoredOnlyByCancellingThatDeletion) {
  const auto library = bootstrap("k1", "device-old");
  const std::string userId = library.at("identity").at("id");
  ASSERT_EQ(bind(library.at("session").at("accessToken"), "_acct")->status, 200);
  auto scheduled = post("/test/v1/identities/deletion", nlohmann::json{{"userId", userId}, {"days", 30}}.dump());
  ASSERT_EQ(scheduled->status, 200);
  // The server picks this time. It is kept as the exact string, because the cancellation has to
  // send it back.
  const std::string at = json(scheduled).at("data").at("scheduledAt");

  auto pending = restore(userId, "_acct", kSecret);
  ASSERT_EQ(pending->status, 409);
  EXPECT_EQ(errorCode(pending), "DELETION_PENDING");
  const auto error = json(pending).at("error");
  EXPECT_EQ(error.at("messageKey"), "libraryTransfer.deletionPending");
  // Compares the whole object, so a missing or additional parameter fails too. These values are
  // what a client needs to build the cancellation.
  EXPECT_EQ(error.at("messageParams"), (nlohmann::json{{"userId", userId}, {"scheduledAt", at}, {"days", 30}}));
  // A wrong secret learns nothing of the deletion.
  EXPECT_EQ(restore(userId, "_acct", std::string(64, 'f'))->status, 401);
  // Cancelling another deletion than the scheduled one is no cancellation.
  EXPECT_EQ(restoreCancelling(userId, {{"userId", userId}, {"scheduledAt", "2030-01-01T00:00:00.000Z"}})->status, 409);
  // The time is right here and the library id wrong, the reverse of the attempt above. Both have
  // to match before the deletion is cancelled.
  EXPECT_EQ(restoreCancelling(userId, {{"userId", "someone-else"}, {"scheduledAt", at}})->status, 409);

  auto cancelled = restoreCancelling(userId, {{"userId", userId}, {"scheduledAt", at}});
  ASSERT_EQ(cancelled->status, 200);
  EXPECT_EQ(json(cancelled).at("data").at("identity").at("id"), userId);
  // The deletion is gone: a later restore needs no cancellation.
  EXPECT_EQ(restore(userId, "_acct", kSecret)->status, 200);
}

TEST_F(RecoveryHooksTest, TheHooksRefuseUnknownLibrariesAndMakeOneAdministrator) {
  EXPECT_EQ(post("/test/v1/identities/deletion", R"({"userId":"nobody","days":3})")->status, 404);
  const std::string userId = bootstrap("k1", "device-one").at("identity").at("id");
  // The library exists this time, so the 400 comes from the negative number of days and not from
  // an unknown id.
  EXPECT_EQ(post("/test/v1/identities/deletion", nlohmann::json{{"userId", userId}, {"days", -1}}.dump())->status, 400);

  auto admin = post("/test/v1/identities/admin", nlohmann::json{{"userId", userId}}.dump());
  ASSERT_EQ(admin->status, 200);
  EXPECT_EQ(json(admin).at("data").at("role"), "admin");
  EXPECT_EQ(json(admin).at("data").at("displayUid"), "52803164");
  const std::string other = bootstrap("k2", "device-two").at("identity").at("id");
  // This library exists, unlike `nobody` below, yet it gets the same 404 because another library
  // has already been made administrator.
  EXPECT_EQ(post("/test/v1/identities/admin", nlohmann::json{{"userId", other}}.dump())->status, 404);
  EXPECT_EQ(post("/test/v1/identities/admin", R"({"userId":"nobody"})")->status, 404);
}

}  // namespace
}  // namespace tavrin::backend::testing
