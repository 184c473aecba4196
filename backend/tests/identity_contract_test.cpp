// Identity bootstrap, session refresh and identity deletion.

#include "backend_fixture.h"
#include "tokens.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace tavrin::backend::testing {
namespace {

// Checks how an identity comes into being, how its session is renewed and how both end. Bootstrap
// gives an identity with an access and a refresh token; the tests then spend, expire or replay
// these over HTTP, and in places ask the server object directly which identity a token belongs to.
// The later tests keep the store in a temporary folder and search its raw bytes, to see that
// remembered answers hold no readable tokens. Those tests start the server themselves, so that a
// file can be laid out before it opens.
TEST_F(BackendTest, BootstrapCreatesAProvisionalIdentityWithASession) {
  const auto data = bootstrap();
  const auto& identity = data.at("identity");
  EXPECT_EQ(identity.at("status"), "provisional");
  EXPECT_FALSE(identity.contains("role"));
  // The match covers the whole string: eight digits with no leading zero, so 10000000 to 99999999.
  EXPECT_TRUE(std::regex_match(identity.at("displayUid").get<std::string>(), std::regex("[1-9][0-9]{7}")));
  const auto& session = data.at("session");
  EXPECT_EQ(session.at("accessToken").get<std::string>().size(), 64u);
  EXPECT_NE(session.at("accessToken"), session.at("refreshToken"));
  EXPECT_TRUE(std::regex_match(session.at("expiresAt").get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
  // Asks the server object rather than a route, which shows that the token leads to this very
  // identity.
  EXPECT_EQ(server_->identities().identityForAccessToken(session.at("accessToken")), identity.at("id"));
}

TEST_F(BackendTest, BootstrapRepeatedWithItsKeyAnswersTheFirstAnswerAgain) {
  const auto first = bootstrap("same-key");
  const auto again = bootstrap("same-key");
  // The whole answer is compared, tokens included, so a second run that issued a new session would
  // fail here.
  EXPECT_EQ(first, again);
  EXPECT_NE(bootstrap("other-key").at("identity").at("id"), first.at("identity").at("id"));

  // The same key with another body is a client fault, not a replay.
  auto reused = post("/api/v1/identity/bootstrap", R"({"deviceId":"another-device"})", {{"idempotency-key", "same-key"}});
  EXPECT_EQ(reused->status, 409);
  EXPECT_EQ(errorCode(reused), "CONFLICT");

  // A refused request is not remembered: corrected, the same key goes through.
  EXPECT_EQ(post("/api/v1/identity/bootstrap", "{}", {{"idempotency-key", "fixed-key"}})->status, 400);
  EXPECT_EQ(post("/api/v1/identity/bootstrap", R"({"deviceId":"d"})", {{"idempotency-key", "fixed-key"}})->status, 200);
}

// Each refresh token works once: renewing replaces both tokens of the session and keeps the
// identity.
TEST_F(BackendTest, RefreshRotatesTheRefreshToken) {
  const auto data = bootstrap();
  const std::string refreshToken = data.at("session").at("refreshToken");
  auto res = post("/api/v1/sessions/refresh", nlohmann::json{{"refreshToken", refreshToken}}.dump());
  ASSERT_EQ(res->status, 200);
  const auto renewed = json(res).at("data");
  EXPECT_EQ(renewed.at("identity"), data.at("identity"));
  EXPECT_NE(renewed.at("session").at("accessToken"), data.at("session").at("accessToken"));
  EXPECT_NE(renewed.at("session").at("refreshToken"), refreshToken);

  // The old refresh token and the old access token are spent; the new ones work.
  auto reused = post("/api/v1/sessions/refresh", nlohmann::json{{"refreshToken", refreshToken}}.dump());
  EXPECT_EQ(reused->status, 401);
  EXPECT_EQ(errorCode(reused), "UNAUTHORIZED");
  // The access token had not expired, so it is the rotation that ended it.
  EXPECT_EQ(server_->identities().identityForAccessToken(data.at("session").at("accessToken")), std::nullopt);
  EXPECT_EQ(server_->identities().identityForAccessToken(renewed.at("session").at("accessToken")),
            data.at("identity").at("id"));
}

// Tries the deletion with one thing wrong at a time and then with everything right.
TEST_F(BackendTest, DeletingTheIdentityNeedsItsSessionAndTheConfirmation) {
  const auto data = bootstrap();
  const std::string token = data.at("session").at("accessToken");
  const std::string confirm = R"({"confirmation":"DELETE"})";

  EXPECT_EQ(del("/api/v1/identity", confirm)->status, 401);
  // The token is genuine but sent under the Bearer scheme, which this route does not accept in
  // place of the device form.
  EXPECT_EQ(del("/api/v1/identity", confirm, {{"authorization", "Bearer " + token}})->status, 401);
  EXPECT_EQ(del("/api/v1/identity", confirm, device("not-a-token"))->status, 401);
  // The confirmation is case-sensitive. The same token deletes the identity below, so this refusal
  // must have left it and its session in place.
  auto unconfirmed = del("/api/v1/identity", R"({"confirmation":"delete"})", device(token));
  EXPECT_EQ(unconfirmed->status, 400);
  EXPECT_EQ(errorCode(unconfirmed), "VALIDATION_ERROR");

  auto res = del("/api/v1/identity", confirm, device(token));
  ASSERT_EQ(res->status, 200);
  // The extra parentheses are needed because the preprocessor does not group by braces and would
  // split the macro's arguments at the commas.
  EXPECT_EQ(json(res), (nlohmann::json{{"data", {{"success", true}}}}));

  // Every session of the deleted identity is gone.
  EXPECT_EQ(del("/api/v1/identity", confirm, device(token))->status, 401);
  const std::string refresh = data.at("session").at("refreshToken");
  EXPECT_EQ(post("/api/v1/sessions/refresh", nlohmann::json{{"refreshToken", refresh}}.dump())->status, 401);
}

TEST_F(BackendTest, AnExpiredAccessTokenIsRefusedButItsSessionStillRefreshes) {
  // The fixture's own SetUp has already started a server; it is taken down first so that another
  // can be started with this argument. The framework calls TearDown once more at the end.
  TearDown();
  startServer(true);
  const auto data = bootstrap();
  const std::string token = data.at("session").at("accessToken");
  // Shows that the token works before the hook expires it, so the later 401 is due to the expiry.
  EXPECT_EQ(client_->Get("/test/v1/whoami", device(token))->status, 200);
  EXPECT_EQ(post("/test/v1/sessions/expire", nlohmann::json{{"accessToken", token}}.dump())->status, 200);
  EXPECT_EQ(client_->Get("/test/v1/whoami", device(token))->status, 401);
  const std::string refresh = data.at("session").at("refreshToken");
  EXPECT_EQ(post("/api/v1/sessions/refresh", nlohmann::json{{"refreshToken", refresh}}.dump())->status, 200);
}

}  // namespace
}  // namespace tavrin::backend::testing

namespace tavrin::backend::testing {
namespace {

// A stand-in whose data lives in a file, so a test can look at what is stored.
class StoredDataTest : public BackendTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable buffer and the string holds the
    // real name only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-backend-data.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // A test may end before start() was called, and then there is no server to stop. Where there
    // is one, it goes before its files are removed.
    if (server_) BackendTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  // Kept apart from SetUp so that a test can first put a database of its own at this path.
  void start() {
    ServerOptions options;
    options.dataPath = (folder_ / "backend.sqlite").string();
    startServer(options);
  }
  // Every byte the store keeps on disk: the database and its write-ahead log.
  std::string storedBytes() const {
    std::string bytes;
    for (const char* suffix : {"", "-wal"}) {
      // A log that does not exist adds nothing: the stream fails to open and the iterator is at
      // its end at once.
      std::ifstream in(folder_ / (std::string("backend.sqlite") + suffix), std::ios::binary);
      bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
  }

  std::filesystem::path folder_;
};

TEST_F(StoredDataTest, RememberedAnswersKeepNoSessionTokenInTheClear) {
  start();
  const auto first = bootstrap("stored-key");
  const std::string access = first.at("session").at("accessToken");
  const std::string refresh = first.at("session").at("refreshToken");
  EXPECT_EQ(bootstrap("stored-key"), first);  // the repeat still gets the very same answer
  const std::string stored = storedBytes();
  // Guards the searches below, which would all pass on an empty read. Finding the SQLite file
  // header shows that the database was really read.
  ASSERT_NE(stored.find("SQLite format 3"), std::string::npos);
  EXPECT_EQ(stored.find(access), std::string::npos);
  EXPECT_EQ(stored.find(refresh), std::string::npos);
  // The key itself must not be readable either, not just the tokens in the answer.
  EXPECT_EQ(stored.find("stored-key"), std::string::npos);
}

TEST_F(StoredDataTest, AnswersAnOlderStandInKeptInTheClearAreSealedAndStillReplayed) {
  const std::string body = R"({"deviceId":"old-device"})";
  const std::string answer = R"({"data":{"session":{"accessToken":"old-plaintext-access-token"}}})";
  {
    // The block ends this handle's life before the server opens the same file.
    Database old((folder_ / "backend.sqlite").string());
    old.exec("CREATE TABLE idempotent_answers (scope TEXT NOT NULL, key TEXT NOT NULL, request_digest TEXT NOT NULL,"
             " status INTEGER NOT NULL, body TEXT NOT NULL, PRIMARY KEY (scope, key))");
    // The values follow the column order: scope, key, digest, status, body. The digest covers
    // method, path, a newline and the body, and must fit the request sent below, or the stored
    // answer would not count as its replay.
    old.run("INSERT INTO idempotent_answers VALUES (?, ?, ?, ?, ?)",
            {std::string("identity/bootstrap"), std::string("old-key"),
             sha256Hex("POST /api/v1/identity/bootstrap\n" + body), std::int64_t{200}, answer});
  }
  // Makes sure the token is readable beforehand, so that its absence after the start means
  // something.
  ASSERT_NE(storedBytes().find("old-plaintext-access-token"), std::string::npos);
  start();
  // No request has been sent yet, so the sealing must happen while the server starts. The log is
  // searched as well as the database.
  EXPECT_EQ(storedBytes().find("old-plaintext-access-token"), std::string::npos);
  auto replayed = post("/api/v1/identity/bootstrap", body, {{"idempotency-key", "old-key"}});
  ASSERT_EQ(replayed->status, 200);
  // The answer must match byte for byte. Its token is one no bootstrap would issue, so it can only
  // come from the store.
  EXPECT_EQ(replayed->body, answer);
}

}  // namespace
}  // namespace tavrin::backend::testing
