// Document write leases: acquire, blocked, heartbeat, release, fencing tokens and who may lease.

#include "backend_fixture.h"

#include <regex>

namespace tavrin::backend::testing {
namespace {

// Drives the lease routes as devices that each own one library, following the fencing token
// through every step. A granted lease carries a number that its holder must send back to extend or
// release it, and each new grant on the same document raises that number. The tests take a lease
// through release, expiry and refusal, and after a refusal often ask again to see who holds the
// document. Unless a test names another document, all requests are for the one below.
constexpr const char* kDocument = "0b7d3f39-7e6a-4f5d-9a40-5a3a2f7b1c11";

class WriteLeaseTest : public BackendTest {
 protected:
  void SetUp() override { startServer(true); }

  struct Device {
    std::string library;
    std::string token;
  };

  // Bootstraps a new identity and uses its id as the library id, so two different keys give two
  // owners with separate libraries.
  Device newDevice(const std::string& key) {
    const auto data = bootstrap(key, "device-" + key);
    return {data.at("identity").at("id"), data.at("session").at("accessToken")};
  }

  static std::string path(const std::string& library, const std::string& document = kDocument) {
    return "/api/v1/libraries/" + library + "/documents/" + document + "/write-lease";
  }

  // The library is passed apart from the device so that one device can ask for another's;
  // heartbeat and release use the device's own.
  httplib::Result acquire(const Device& who, const std::string& library) { return post(path(library), "", device(who.token)); }
  httplib::Result heartbeat(const Device& who, const std::string& body) {
    return client_->Put(path(who.library).c_str(), device(who.token), body, "application/json");
  }
  httplib::Result release(const Device& who, const std::string& body) { return del(path(who.library), body, device(who.token)); }
  static std::string tokenBody(std::int64_t token) { return nlohmann::json{{"fencingToken", token}}.dump(); }
};

// Fixed width and always UTC, as in 2026-12-01T00:00:00.000Z, so comparing two such texts as
// strings orders them by time.
const std::regex kIsoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");

TEST_F(WriteLeaseTest, AGrantedLeaseBlocksOthersUntilItsHolderReleasesIt) {
  const Device holder = newDevice("a");
  auto granted = acquire(holder, holder.library);
  ASSERT_EQ(granted->status, 200);
  const auto lease = json(granted).at("data");
  EXPECT_EQ(lease.at("status"), "acquired");
  EXPECT_EQ(lease.at("fencingToken"), 1);
  EXPECT_TRUE(std::regex_match(lease.at("expiresAt").get<std::string>(), kIsoTime));

  // The same library from another window or device waits until the lease's expiry.
  auto blocked = acquire(holder, holder.library);
  ASSERT_EQ(blocked->status, 200);
  // Compares the whole object, so a blocked answer may carry nothing more, such as the current
  // holder's token.
  EXPECT_EQ(json(blocked).at("data"), (nlohmann::json{{"status", "blocked"}, {"retryAfter", lease.at("expiresAt")}}));

  auto kept = heartbeat(holder, tokenBody(1));
  ASSERT_EQ(kept->status, 200);
  EXPECT_EQ(json(kept).at("data").at("fencingToken"), 1);
  // An extension may leave the expiry equal when both calls fall in the same millisecond, but may
  // never bring it forward.
  EXPECT_GE(json(kept).at("data").at("expiresAt").get<std::string>(), lease.at("expiresAt").get<std::string>());

  auto released = release(holder, tokenBody(1));
  ASSERT_EQ(released->status, 200);
  EXPECT_EQ(json(released).at("data").at("released"), true);
  auto again = acquire(holder, holder.library);
  EXPECT_EQ(json(again).at("data").at("status"), "acquired");
  // The count goes on after a release: a second grant numbered 1 would make the old holder's token
  // valid again.
  EXPECT_EQ(json(again).at("data").at("fencingToken"), 2);
}

TEST_F(WriteLeaseTest, AnExpiredLeaseGoesToTheNextAskerAndItsOldTokenIsRefused) {
  const Device holder = newDevice("a");
  ASSERT_EQ(json(acquire(holder, holder.library)).at("data").at("fencingToken"), 1);
  // Ends the lease at once through a test route, so the test need not wait for it to run out.
  ASSERT_EQ(post("/test/v1/write-leases/expire", nlohmann::json{{"libraryId", holder.library}}.dump())->status, 200);

  // Nobody has taken the document yet, so expiry alone must be enough to refuse the old token.
  auto stale = heartbeat(holder, tokenBody(1));
  EXPECT_EQ(stale->status, 409);
  EXPECT_EQ(errorCode(stale), "CONFLICT");
  EXPECT_EQ(json(acquire(holder, holder.library)).at("data").at("fencingToken"), 2);
  // Releasing with the stale token frees nothing.
  EXPECT_EQ(json(release(holder, tokenBody(1))).at("data").at("released"), false);
  // Still blocked, which shows that lease 2 outlived the release sent with token 1.
  EXPECT_EQ(json(acquire(holder, holder.library)).at("data").at("status"), "blocked");
}

TEST_F(WriteLeaseTest, RefusesStrangersMalformedIdsAndBadTokens) {
  const Device owner = newDevice("a");
  const Device stranger = newDevice("b");
  auto anonymous = post(path(owner.library), "");
  EXPECT_EQ(anonymous->status, 401);
  EXPECT_EQ(errorCode(anonymous), "UNAUTHORIZED");

  auto foreign = acquire(stranger, owner.library);
  EXPECT_EQ(foreign->status, 403);
  EXPECT_EQ(errorCode(foreign), "FORBIDDEN");

  // Sent by the owner with a valid session, so the document id is the only thing left to refuse.
  auto malformed = post(path(owner.library, "not-a-uuid"), "", device(owner.token));
  EXPECT_EQ(malformed->status, 400);
  EXPECT_EQ(errorCode(malformed), "VALIDATION_ERROR");

  // Token 1 is now live, so the bodies below fail for their form and not for want of a lease; the
  // text "1" must not pass as the number 1.
  ASSERT_EQ(acquire(owner, owner.library)->status, 200);
  for (const std::string& body : {std::string("{}"), std::string(R"({"fencingToken":0})"), std::string(R"({"fencingToken":"1"})"),
                                 std::string("[1]")}) {
    auto refused = heartbeat(owner, body);
    EXPECT_EQ(refused->status, 400) << body;
    EXPECT_EQ(errorCode(refused), "VALIDATION_ERROR") << body;
  }
  // A well-formed token that was never granted is a conflict, not a validation error.
  EXPECT_EQ(heartbeat(owner, tokenBody(7))->status, 409);
}

TEST_F(WriteLeaseTest, DocumentsOfOneLibraryHaveLeasesOfTheirOwn) {
  const Device owner = newDevice("a");
  ASSERT_EQ(json(acquire(owner, owner.library)).at("data").at("status"), "acquired");
  auto other = post(path(owner.library, "5c1f0b53-1a2b-4c3d-8e4f-5a6b7c8d9e0f"), "", device(owner.token));
  EXPECT_EQ(json(other).at("data").at("status"), "acquired");
  // Tokens are counted per document: one count for the whole library would give 2 here.
  EXPECT_EQ(json(other).at("data").at("fencingToken"), 1);
}

}  // namespace
}  // namespace tavrin::backend::testing
