// Google over loopback: Drive authorizations finished by the test hook, the access they carry and its
// account proof, token renewal and disconnection, sign-in authorizations, and the refusals.

#include "backend_fixture.h"
#include "tokens.h"

namespace tavrin::backend::testing {
namespace {

// Drives the Google OAuth routes over HTTP and plays Google's part through the /test/v1 hooks. A
// test starts an authorization, polls it under the returned id, lets a hook finish it and reads
// what the next poll carries: an access for a drive purpose, a proof for a login. The access token
// is then tried against a hook that tells whether it still works, before and after expiry,
// renewal, revocation and disconnection. The device token ties these steps together, so a grant
// made in one call is what a later renewal with the same token relies on.
constexpr const char* kGoogle = "/api/v1/oauth/google/authorizations";
constexpr const char* kGoogleRecovery = "/api/v1/oauth/google/recovery/authorizations";

class GoogleOAuthTest : public BackendTest {
 protected:
  // Replaces the base SetUp, which is not called from here, so this is the only server start these
  // tests get.
  void SetUp() override { startServer(true); }

  // Without headers the request goes out anonymously, which the recovery test uses to see a poll
  // refused.
  httplib::Result get(const std::string& path, httplib::Headers headers = {}) { return client_->Get(path.c_str(), headers); }

  /// Runs a Drive authorization for the device `token` and has the hook finish it for `subject`: the access.
  nlohmann::json driveAccess(const std::string& token, const std::string& subject, const std::string& nonceHash = "") {
    // The nonce is sent only when one is given, since a drive purpose is accepted without it and
    // an empty string would be a different request.
    nlohmann::json body = {{"purpose", "drive"}};
    if (!nonceHash.empty()) body["nonce"] = nonceHash;
    auto started = post(kGoogle, body.dump(), device(token));
    EXPECT_EQ(started->status, 200);
    const auto data = json(started).at("data");
    // The consent address must name the app data scope; the rest of the URL is left open.
    EXPECT_NE(data.at("authorizationUrl").get<std::string>().find("drive.appdata"), std::string::npos);
    const std::string item = std::string(kGoogle) + "/" + data.at("id").get<std::string>();
    // The whole object is compared, so a pending authorization may carry nothing besides its
    // status.
    EXPECT_EQ(json(get(item, device(token))).at("data"), nlohmann::json({{"status", "pending"}}));
    EXPECT_EQ(post("/test/v1/oauth/google/complete", nlohmann::json{{"subject", subject}, {"email", subject + "@example.com"}}.dump())->status, 200);
    const auto polled = json(get(item, device(token))).at("data");
    EXPECT_EQ(polled.at("status"), "complete");
    // The poll answer is kept before this delete, because afterwards the authorization answers 404
    // and its access could no longer be read.
    EXPECT_EQ(del(item, "", device(token))->status, 200);
    EXPECT_EQ(get(item, device(token))->status, 404);
    return polled.at("access");
  }

  // Answers 200 with the account for a working token and 401 for one that has expired or lost its
  // grant.
  httplib::Result check(const std::string& accessToken) {
    return post("/test/v1/oauth/google/access", nlohmann::json{{"accessToken", accessToken}}.dump());
  }
};

// Follows one grant through its life: first token, expiry, renewal, disconnection. The order
// matters, as each refusal is preceded by a success of the same token.
TEST_F(GoogleOAuthTest, ADriveAuthorizationGivesAnAccessThatRenewsUntilTheDeviceDisconnects) {
  const std::string token = bootstrap().at("session").at("accessToken");
  const auto access = driveAccess(token, "drive-account-1");
  EXPECT_EQ(access.at("accountId"), "drive-account-1");
  EXPECT_EQ(access.at("email"), "drive-account-1@example.com");
  EXPECT_TRUE(access.at("accountProof").is_string());
  const std::string first = access.at("accessToken");
  // Without this first success, the 401 after the expiry would prove nothing about expiring.
  ASSERT_EQ(check(first)->status, 200);
  EXPECT_EQ(json(check(first)).at("data").at("accountId"), "drive-account-1");

  // An expired token is refused; renewal gives another one of the same account.
  ASSERT_EQ(post("/test/v1/oauth/google/expire", nlohmann::json{{"accessToken", first}}.dump())->status, 200);
  EXPECT_EQ(check(first)->status, 401);
  auto renewed = post("/api/v1/oauth/google/token", "{}", device(token));
  ASSERT_EQ(renewed->status, 200);
  const auto data = json(renewed).at("data");
  EXPECT_EQ(data.at("accountId"), "drive-account-1");
  EXPECT_NE(data.at("accessToken"), first);
  // Compares text, which gives the order in time as long as both stamps are UTC in the same
  // fixed-width form: "2030-01-01T00:00:00.000Z" sorts after "2029-12-31T23:59:59.999Z".
  EXPECT_GT(data.at("expiresAt").get<std::string>(), isoTime(nowMillis()));
  EXPECT_EQ(check(data.at("accessToken"))->status, 200);

  // Disconnecting forgets the grant: its tokens stop working and renewal asks for a new connection.
  ASSERT_EQ(del("/api/v1/oauth/google", "", device(token))->status, 200);
  // This is the renewed token that was accepted a moment ago, so only the disconnection can
  // explain the refusal.
  EXPECT_EQ(check(data.at("accessToken"))->status, 401);
  auto refused = post("/api/v1/oauth/google/token", "{}", device(token));
  ASSERT_EQ(refused->status, 401);
  EXPECT_EQ(errorCode(refused), "GOOGLE_RECONNECT_REQUIRED");
  EXPECT_EQ(json(refused).at("error").at("messageKey"), "my.syncErrors.authentication-required");
}

TEST_F(GoogleOAuthTest, ARevokedGrantIsRefusedAndRenewalNeedsTheDevice) {
  const std::string token = bootstrap().at("session").at("accessToken");
  const auto access = driveAccess(token, "drive-account-2");
  // Sent while the grant is still good, so the 401 comes from the missing device header and not
  // from the revocation below.
  EXPECT_EQ(post("/api/v1/oauth/google/token", "{}")->status, 401);
  // The hook names the account rather than a token, and the token handed out earlier must stop
  // working all the same.
  ASSERT_EQ(post("/test/v1/oauth/google/revoke", R"({"accountId":"drive-account-2"})")->status, 200);
  EXPECT_EQ(check(access.at("accessToken"))->status, 401);
  EXPECT_EQ(errorCode(post("/api/v1/oauth/google/token", "{}", device(token))), "GOOGLE_RECONNECT_REQUIRED");
}

TEST_F(GoogleOAuthTest, TheDriveAccountProofSignsInWithTheNonceItWasBoundTo) {
  const std::string token = bootstrap("key-a", "device-a").at("session").at("accessToken");
  auto challenge = json(post("/api/v1/accounts/challenge", R"({"deviceId":"device-a"})", device(token))).at("data");
  // The authorization gets the hash of the challenge's nonce, while the sign-in below sends only
  // the challenge id and the proof. The challenge is asked for the same device-a that was
  // bootstrapped.
  const auto access = driveAccess(token, "drive-account-3", sha256Hex(challenge.at("nonce")));
  const nlohmann::json body = {{"method", "google"}, {"proof", access.at("accountProof")}, {"challengeId", challenge.at("id")}, {"link", true}};
  auto linked = post("/api/v1/accounts/sign-in", body.dump(), device(token));
  ASSERT_EQ(linked->status, 200);
  // The list is compared whole: exactly one identity, with Google as issuer and the Drive account
  // as subject.
  EXPECT_EQ(json(get("/api/v1/accounts/me", device(token))).at("data").at("identities"),
            nlohmann::json::parse(R"([{"issuer":"https://accounts.google.com","subject":"drive-account-3"}])"));
}

TEST_F(GoogleOAuthTest, ASignInAuthorizationOnTheRecoveryPathCarriesAProof) {
  // Started without a device header; the answer brings a recovery token that stands in for it when
  // polling.
  auto started = post(kGoogleRecovery, nlohmann::json{{"purpose", "login"}, {"nonce", sha256Hex("n")}}.dump());
  ASSERT_EQ(started->status, 200);
  const auto data = json(started).at("data");
  const std::string item = std::string(kGoogleRecovery) + "/" + data.at("id").get<std::string>();
  // Knowing the id alone is not enough to read the authorization.
  EXPECT_EQ(get(item)->status, 401);
  ASSERT_EQ(post("/test/v1/oauth/google/complete", R"({"subject":"google-writer"})")->status, 200);
  const auto polled = json(get(item, {{"authorization", "Recovery " + data.at("recoveryToken").get<std::string>()}})).at("data");
  EXPECT_EQ(polled.at("status"), "complete");
  EXPECT_TRUE(polled.at("proof").is_string());
  // A login proves who the account is and gives no Drive access with it.
  EXPECT_FALSE(polled.contains("access"));
}

TEST_F(GoogleOAuthTest, StartsAreRefusedWithoutAValidPurposeOrNonceAndAFailedOneSaysSo) {
  const std::string token = bootstrap().at("session").at("accessToken");
  struct Case {
    std::string body;
    int status;
  };
  // One good start and four bad ones. The nonce "ABC" is refused even for drive, where it may be
  // left out: optional does not mean unchecked.
  for (const Case& c : {Case{R"({"purpose":"drive"})", 200}, Case{R"({"purpose":"login"})", 400},
                        Case{R"({"purpose":"mail","nonce":"x"})", 400}, Case{R"({"purpose":"drive","nonce":"ABC"})", 400},
                        Case{R"({"nonce":"x"})", 400}}) {
    EXPECT_EQ(post(kGoogle, c.body, device(token))->status, c.status) << c.body;
  }
  // The body is the one accepted in the loop, so only the missing device can cause the 401.
  EXPECT_EQ(post(kGoogle, R"({"purpose":"drive"})")->status, 401);
  // The loop's first case already started an authorization for this device; the poll below picks
  // this later one by its id.
  auto started = json(post(kGoogle, R"({"purpose":"drive"})", device(token))).at("data");
  ASSERT_EQ(post("/test/v1/oauth/google/complete", R"({"subject":"s","outcome":"failed"})")->status, 200);
  EXPECT_EQ(json(get(std::string(kGoogle) + "/" + started.at("id").get<std::string>(), device(token))).at("data"),
            nlohmann::json({{"status", "failed"}}));
  // An Apple path does not show a Google authorization.
  EXPECT_EQ(get(std::string("/api/v1/oauth/apple/authorizations/") + started.at("id").get<std::string>(), device(token))->status, 404);
}

TEST_F(GoogleOAuthTest, AWebCodeIsExchangedOnceForTheCallersLibraryOrOnTheRecoveryPath) {
  const std::string token = bootstrap().at("session").at("accessToken");
  // Each call gets a fresh code, even for the same subject, which matters because an exchange uses
  // a code up.
  const auto code = [this](const std::string& subject) {
    return json(post("/test/v1/oauth/google/codes", nlohmann::json{{"subject", subject}}.dump())).at("data").at("code").get<std::string>();
  };
  const std::string first = code("web-account");
  const nlohmann::json body = {{"code", first}, {"redirectUri", "https://app.example"}};
  // The refused anonymous attempt must not spend the code: the same body succeeds right below with
  // the device header.
  EXPECT_EQ(post("/api/v1/oauth/google/callback", body.dump())->status, 401);
  auto exchanged = post("/api/v1/oauth/google/callback", body.dump(), device(token));
  ASSERT_EQ(exchanged->status, 200);
  EXPECT_EQ(json(exchanged).at("data").at("accountId"), "web-account");
  EXPECT_EQ(check(json(exchanged).at("data").at("accessToken"))->status, 200);
  // The grant is the library's now: renewal works.
  EXPECT_EQ(post("/api/v1/oauth/google/token", "{}", device(token))->status, 200);
  // A code is spent by its exchange.
  auto again = post("/api/v1/oauth/google/callback", body.dump(), device(token));
  ASSERT_EQ(again->status, 400);
  EXPECT_EQ(errorCode(again), "GOOGLE_CODE_INVALID");

  // No device header here. The account is the same as before but the code is new, and a plain http
  // redirect to loopback is accepted.
  auto recovered = post("/api/v1/oauth/google/recovery/callback",
                        nlohmann::json{{"code", code("web-account")}, {"redirectUri", "http://127.0.0.1:8081"}}.dump());
  ASSERT_EQ(recovered->status, 200);
  EXPECT_EQ(json(recovered).at("data").at("accountId"), "web-account");
  // A fresh code is used so that the refusal can only come from the redirect's scheme.
  EXPECT_EQ(post("/api/v1/oauth/google/recovery/callback",
                 nlohmann::json{{"code", code("x")}, {"redirectUri", "javascript:alert(1)"}}.dump())->status, 400);
}

}  // namespace
}  // namespace tavrin::backend::testing
