// Account sign-in over loopback: challenges, browser authorizations (normal and recovery path),
// the test hook that finishes one, sign-in with and without linking, and the caller's account.

#include "backend_fixture.h"
#include "tokens.h"

namespace tavrin::backend::testing {
namespace {

constexpr const char* kApple = "/api/v1/oauth/apple/authorizations";
constexpr const char* kAppleRecovery = "/api/v1/oauth/apple/recovery/authorizations";

// Drives the account routes as a client would. A sign-in needs two things tied together: a
// challenge, whose nonce is known to the client, and a proof from a browser authorization started
// with that nonce's hash. The helpers make each part separately, so tests can mismatch them on
// purpose.
class AccountTest : public BackendTest {
 protected:
  void SetUp() override { startServer(true); }

  httplib::Result get(const std::string& path, httplib::Headers headers = {}) {
    return client_->Get(path.c_str(), headers);
  }
  // A caller without a session identifies itself by the token its own recovery authorization
  // returned, under the scheme "Recovery" in place of the device one.
  static httplib::Headers recovery(const std::string& token) { return {{"authorization", "Recovery " + token}}; }

  /// A challenge, authorized with `token` when given: {"id", "nonce"}.
  nlohmann::json challenge(const std::string& token = "") {
    auto res = post("/api/v1/accounts/challenge", R"({"deviceId":"device-x"})", token.empty() ? httplib::Headers{} : device(token));
    EXPECT_EQ(res->status, 200);
    return json(res).at("data");
  }

  /// Runs the browser authorization for `nonce`'s hash on the path of `token` (device) or the
  /// recovery path (no token), has the hook finish it for `subject`, and answers the proof.
  std::string proofFor(const std::string& nonce, const std::string& subject, const std::string& token = "") {
    // An empty token means no device session, which decides both the route and the credentials
    // used for every later step.
    const bool recoveryPath = token.empty();
    const std::string base = recoveryPath ? kAppleRecovery : kApple;
    // Only the hash of the nonce is sent: 64 lower-case hex characters, the form the route
    // accepts.
    auto started = post(base, nlohmann::json{{"nonce", sha256Hex(nonce)}}.dump(), recoveryPath ? httplib::Headers{} : device(token));
    EXPECT_EQ(started->status, 200);
    const auto data = json(started).at("data");
    // A recovery token is expected on the recovery path and must be absent on the device path,
    // where the session already identifies the caller.
    EXPECT_EQ(data.contains("recoveryToken"), recoveryPath);
    const httplib::Headers caller = recoveryPath ? recovery(data.at("recoveryToken")) : device(token);
    const std::string item = base + "/" + data.at("id").get<std::string>();
    EXPECT_EQ(json(get(item, caller)).at("data"), nlohmann::json({{"status", "pending"}}));
    // No id is given, so the hook chooses among pending authorizations; the check for "complete"
    // below proves it took this one. Keep no other authorization pending when calling this helper.
    EXPECT_EQ(post("/test/v1/oauth/apple/complete", nlohmann::json{{"subject", subject}}.dump())->status, 200);
    const auto polled = json(get(item, caller)).at("data");
    EXPECT_EQ(polled.at("status"), "complete");
    // Deleting the authorization leaves nothing behind for a later hook call, and the proof must
    // stay usable afterwards, since callers sign in with it only then.
    EXPECT_EQ(del(item, "", caller)->status, 200);
    return polled.at("proof");
  }

  // `challengeData` needs the "id" that challenge() returned. `token` should match the one the
  // challenge was taken with, unless a test wants the refusal.
  httplib::Result signIn(const nlohmann::json& challengeData, const std::string& proof, bool link,
                         const std::string& token = "") {
    const nlohmann::json body = {{"method", "apple"}, {"proof", proof}, {"challengeId", challengeData.at("id")}, {"link", link}};
    return post("/api/v1/accounts/sign-in", body.dump(), token.empty() ? httplib::Headers{} : device(token));
  }
};

// Follows one library through its whole account life: no account, a refused sign-in, linking,
// restoring on a fresh device, a replay and a rival library's attempt to link. The steps build on
// each other, so their order matters.
TEST_F(AccountTest, ALinkedSignInMakesTheLibraryAnAccountThatAFreshDeviceSignsInTo) {
  const auto mine = bootstrap("key-mine", "device-mine");
  const std::string myToken = mine.at("session").at("accessToken");
  EXPECT_EQ(get("/api/v1/accounts/me")->status, 401);
  auto me = get("/api/v1/accounts/me", device(myToken));
  ASSERT_EQ(me->status, 200);
  // The session is valid but its library has no account yet, which is answered with null data and
  // not an error.
  EXPECT_EQ(me->body, R"({"data":null})");

  // Not linked yet: the sign-in is refused as not registered.
  auto first = challenge(myToken);
  auto refused = signIn(first, proofFor(first.at("nonce"), "apple-writer", myToken), false, myToken);
  ASSERT_EQ(refused->status, 401);
  EXPECT_EQ(errorCode(refused), "ACCOUNT_NOT_REGISTERED");
  EXPECT_EQ(json(refused).at("error").at("messageKey"), "account.signInRequired");
  EXPECT_EQ(json(refused).at("error").at("messageParams").at("reason"), "not_registered");

  // A new challenge and proof are taken, so this step does not depend on what the refused sign-in
  // left usable.
  auto second = challenge(myToken);
  auto linked = signIn(second, proofFor(second.at("nonce"), "apple-writer", myToken), true, myToken);
  ASSERT_EQ(linked->status, 200);
  // Linking keeps the library's id; a changed id would cut the device off from its own library.
  EXPECT_EQ(json(linked).at("data").at("identity").at("id"), mine.at("identity").at("id"));
  EXPECT_TRUE(json(linked).at("data").at("session").at("accessToken").is_string());
  // The device's earlier token is used on purpose: it must still work after the sign-in handed out
  // another session.
  const auto account = json(get("/api/v1/accounts/me", device(myToken))).at("data");
  EXPECT_EQ(account.at("id"), mine.at("identity").at("id"));
  EXPECT_EQ(account.at("identities"), nlohmann::json::parse(R"([{"issuer":"https://appleid.apple.com","subject":"apple-writer"}])"));

  // A fresh device without any session: recovery path, then a session of the same library.
  auto fresh = challenge();
  const std::string proof = proofFor(fresh.at("nonce"), "apple-writer");
  // No linking is asked for, because the subject is already registered; the subject alone leads
  // back to the library.
  auto restored = signIn(fresh, proof, false);
  ASSERT_EQ(restored->status, 200);
  EXPECT_EQ(json(restored).at("data").at("identity").at("id"), mine.at("identity").at("id"));
  // The proof and the challenge were spent.
  auto replay = signIn(fresh, proof, false);
  ASSERT_EQ(replay->status, 401);
  EXPECT_EQ(errorCode(replay), "ACCOUNT_PROOF_INVALID");

  // Another library cannot link a sign-in that an account holds.
  const std::string theirToken = bootstrap("key-theirs", "device-theirs").at("session").at("accessToken");
  auto theirs = challenge(theirToken);
  // The proof itself is valid for this challenge, so the 409 comes from the subject's existing
  // owner and not from a bad proof.
  auto conflict = signIn(theirs, proofFor(theirs.at("nonce"), "apple-writer", theirToken), true, theirToken);
  ASSERT_EQ(conflict->status, 409);
  EXPECT_EQ(errorCode(conflict), "ACCOUNT_IDENTITY_CONFLICT");
  EXPECT_EQ(json(conflict).at("error").at("messageKey"), "account.identityConflict");
}

// Each case breaks one tie between proof, challenge, method and session, and expects 401.
TEST_F(AccountTest, AProofCountsOnlyForTheChallengeWhoseNonceItWasIssuedFor) {
  const std::string token = bootstrap().at("session").at("accessToken");
  auto issued = challenge(token);
  auto other = challenge(token);
  const std::string proof = proofFor(issued.at("nonce"), "apple-writer", token);
  // Both challenges belong to the same session, leaving the nonce as the only mismatch. Linking is
  // requested, so an unregistered subject cannot be what is refused.
  auto wrongChallenge = signIn(other, proof, true, token);
  EXPECT_EQ(wrongChallenge->status, 401);
  EXPECT_EQ(errorCode(wrongChallenge), "ACCOUNT_PROOF_INVALID");
  // Google's method with an Apple proof, and an unknown proof, are refused alike.
  auto third = challenge(token);
  auto google = post("/api/v1/accounts/sign-in",
                     nlohmann::json{{"method", "google"}, {"proof", proofFor(third.at("nonce"), "s", token)}, {"challengeId", third.at("id")}}.dump(),
                     device(token));
  EXPECT_EQ(google->status, 401);
  // A challenge taken with a device session cannot be used without it.
  auto bound = challenge(token);
  // The proof matches the challenge's nonce; only the device header is left out of the sign-in.
  EXPECT_EQ(signIn(bound, proofFor(bound.at("nonce"), "apple-writer", token), false)->status, 401);
}

// Covers who may read an authorization on either path, then how the hook and deletion change it,
// and last the input checks of the sign-in and challenge routes.
TEST_F(AccountTest, AuthorizationsAnswerOnlyTheirOwnCallerAndRefuseBadInput) {
  const std::string token = bootstrap("k1", "d1").at("session").at("accessToken");
  const std::string stranger = bootstrap("k2", "d2").at("session").at("accessToken");
  const std::string nonce = sha256Hex("n");
  EXPECT_EQ(post(kApple, nlohmann::json{{"nonce", nonce}}.dump())->status, 401);
  // One case each for a text that is too short, a letter outside hex, upper-case hex, and a length
  // one below 64.
  for (const std::string& bad : {std::string("n"), std::string(64, 'g'), std::string(64, 'A'), std::string(63, 'a')}) {
    auto res = post(kApple, nlohmann::json{{"nonce", bad}}.dump(), device(token));
    EXPECT_EQ(res->status, 400) << bad;
    EXPECT_EQ(errorCode(res), "VALIDATION_ERROR");
  }
  auto started = json(post(kApple, nlohmann::json{{"nonce", nonce}}.dump(), device(token))).at("data");
  // rfind with position 0 can match only at the start, so this is a prefix check that leaves the
  // query free.
  EXPECT_EQ(started.at("authorizationUrl").get<std::string>().rfind("https://appleid.apple.com/auth/authorize?", 0), 0u);
  const std::string item = std::string(kApple) + "/" + started.at("id").get<std::string>();
  // A valid session of another library gets 404, the same answer as for an id that does not exist;
  // no credentials at all get 401.
  EXPECT_EQ(get(item, device(stranger))->status, 404);
  EXPECT_EQ(get(item)->status, 401);

  // This start carries no credentials, and the hook below must leave it pending while it fails the
  // other one.
  auto recoveryStart = json(post(kAppleRecovery, nlohmann::json{{"nonce", nonce}}.dump())).at("data");
  const std::string recoveryItem = std::string(kAppleRecovery) + "/" + recoveryStart.at("id").get<std::string>();
  EXPECT_EQ(get(recoveryItem)->status, 401);
  EXPECT_EQ(get(recoveryItem, recovery("wrong"))->status, 404);
  // The device path does not reach a recovery authorization.
  EXPECT_EQ(get(std::string(kApple) + "/" + recoveryStart.at("id").get<std::string>(), device(token))->status, 404);

  // The hook can fail a named authorization; a deleted one is gone; with none pending it answers 404.
  ASSERT_EQ(post("/test/v1/oauth/apple/complete",
                 nlohmann::json{{"subject", "s"}, {"id", started.at("id")}, {"outcome", "failed"}}.dump())->status, 200);
  // The whole object is compared, so a failed authorization must carry no proof.
  EXPECT_EQ(json(get(item, device(token))).at("data"), nlohmann::json({{"status", "failed"}}));
  EXPECT_EQ(del(item, "", device(token))->status, 200);
  EXPECT_EQ(get(item, device(token))->status, 404);
  // Removes the last pending authorization; otherwise the hook call below would find one to finish
  // and not answer 404.
  EXPECT_EQ(del(recoveryItem, "", recovery(recoveryStart.at("recoveryToken")))->status, 200);
  auto none = post("/test/v1/oauth/apple/complete", R"({"subject":"s"})");
  EXPECT_EQ(none->status, 404);
  EXPECT_EQ(errorCode(none), "NOT_FOUND");

  // In turn: an unknown method, a missing proof, and a "link" that is text instead of a boolean.
  // The ids and proofs are made up, so a 400 shows that the body is checked before they are looked
  // up.
  const nlohmann::json badSignIns[] = {
      {{"method", "github"}, {"proof", "p"}, {"challengeId", "c"}},
      {{"method", "apple"}, {"challengeId", "c"}},
      {{"method", "apple"}, {"proof", "p"}, {"challengeId", "c"}, {"link", "yes"}},
  };
  for (const auto& body : badSignIns) {
    auto res = post("/api/v1/accounts/sign-in", body.dump());
    EXPECT_EQ(res->status, 400) << body.dump();
    EXPECT_EQ(errorCode(res), "VALIDATION_ERROR");
  }
  EXPECT_EQ(post("/api/v1/accounts/challenge", "{}")->status, 400);
  // A challenge may be taken without a session, but a bad token is still refused and not treated
  // as absent.
  EXPECT_EQ(post("/api/v1/accounts/challenge", R"({"deviceId":"d"})", device("not-a-session"))->status, 401);
}

// Starts its own server with options that do not ask for test mode, since the fixture's server
// offers the hook.
TEST(AccountHooks, AreAbsentOutsideTestMode) {
  ServerOptions options;
  options.dataPath = ":memory:";
  BackendServer server(options);
  // Port 0 lets the system pick a free port, and bind returns the one chosen.
  const int port = server.bind(0);
  // listen blocks, so it runs on its own thread; the request must wait until the server is
  // listening.
  std::thread thread([&] { server.listen(); });
  server.waitUntilListening();
  httplib::Client client("127.0.0.1", port);
  // An EXPECT lets the test go on to stop and join after a failure; leaving early would destroy a
  // joinable thread, which ends the process.
  EXPECT_EQ(client.Post("/test/v1/oauth/apple/complete", R"({"subject":"s"})", "application/json")->status, 404);
  server.stop();
  thread.join();
}

}  // namespace
}  // namespace tavrin::backend::testing
