// Public shares: reserve, upload, publish, read by token, revisions, revoke, and who may touch a share.

#include "backend_fixture.h"
#include "tokens.h"

#include <regex>

namespace tavrin::backend::testing {
namespace {

// Takes shares through their life over HTTP: an owner's device reserves one, uploads the sealed
// bytes, publishes, revises and finally revokes it, while readers fetch the content by token
// without a session. Reserving yields two handles, a share id for the owner's routes and a token
// for the public one. Publishing has to follow the upload, since it names the hash and size of the
// uploaded bytes. One fixture helper runs these first three steps for tests that start from an
// active share; the other helpers each send a single request.
constexpr const char* kDocument = "0b7d3f39-7e6a-4f5d-9a40-5a3a2f7b1c11";
// Has the required length of 43; a token of 42 characters is refused further down.
const std::string kToken(43, 'T');

class ShareTest : public BackendTest {
 protected:
  void SetUp() override { startServer(false); }

  // The key goes into both the bootstrap and the device id, so different keys give independent
  // owners. What comes back is the access token, and that is what the `device` parameters of the
  // other helpers expect.
  std::string newDevice(const std::string& key) {
    return bootstrap(key, "device-" + key).at("session").at("accessToken").get<std::string>();
  }
  // Seven days ahead, 604,800,000 milliseconds, worked out at each call so that the expiry is
  // never in the past.
  static std::string future() { return isoTime(nowMillis() + 7LL * 24 * 3600 * 1000); }

  // The parameter hides the inherited method of the same name, hence `this->device` to build the
  // headers.
  httplib::Result reserve(const std::string& device, nlohmann::json body) {
    return post("/api/v1/shares", body.dump(), this->device(device));
  }
  httplib::Result upload(const std::string& device, const std::string& id, const std::string& bytes) {
    return client_->Put(("/api/v1/shares/" + id + "/content").c_str(), this->device(device), bytes, "application/octet-stream");
  }
  // Sends no headers at all: the token in the path is all a reader has to show.
  httplib::Result publicContent(const std::string& token) {
    return client_->Get(("/public/v1/shares/" + token + "/content").c_str());
  }
  // A reserved, uploaded and published share; answers its id.
  std::string activeShare(const std::string& device, const std::string& token, const std::string& bytes) {
    // The checks here are EXPECT because ASSERT returns without a value, which does not compile in
    // a function that returns a string.
    auto reserved = reserve(device, {{"expiresAt", future()}, {"sourceDocumentId", kDocument}, {"shareToken", token},
                                     {"ownerEnvelope", "{\"nonce\":\"n\",\"ciphertext\":\"c\"}"}});
    EXPECT_EQ(reserved->status, 200);
    const std::string id = json(reserved).at("data").at("shareId");
    auto uploaded = upload(device, id, bytes);
    EXPECT_EQ(uploaded->status, 200);
    // Hash and size have to describe the uploaded bytes. The hash is taken from the upload's own
    // answer, so the two agree.
    auto published = post("/api/v1/shares/" + id + "/publish",
                           nlohmann::json{{"manifestHash", json(uploaded).at("data").at("manifestHash")},
                                          {"ciphertextBytes", bytes.size()}, {"formatVersion", 1}, {"preview", nullptr}}.dump(),
                           this->device(device));
    EXPECT_EQ(published->status, 204);
    return id;
  }
};

TEST_F(ShareTest, AShareIsPublishedReadByTokenRevisedAndRevoked) {
  const std::string owner = newDevice("a");
  const std::string sealed = R"({"algorithm":"XChaCha20-Poly1305","nonce":"abc","ciphertext":"def"})";
  auto reserved = reserve(owner, {{"expiresAt", future()}, {"sourceDocumentId", kDocument}, {"shareToken", kToken},
                                  {"ownerEnvelope", "envelope-1"}});
  ASSERT_EQ(reserved->status, 200);
  const auto data = json(reserved).at("data");
  EXPECT_EQ(data.at("shareToken"), kToken);
  EXPECT_FALSE(data.at("objectKey").get<std::string>().empty());
  const std::string id = data.at("shareId");

  // Not readable before it is published.
  EXPECT_EQ(publicContent(kToken)->status, 410);
  auto uploaded = upload(owner, id, sealed);
  ASSERT_EQ(uploaded->status, 200);
  EXPECT_EQ(json(uploaded).at("data").at("manifestHash"), sha256Hex(sealed));
  EXPECT_EQ(json(uploaded).at("data").at("ciphertextBytes"), sealed.size());
  // An activation that names other content is refused.
  auto mismatched = post("/api/v1/shares/" + id + "/publish",
                         nlohmann::json{{"manifestHash", std::string(64, 'a')}, {"ciphertextBytes", sealed.size()}, {"formatVersion", 1}}.dump(),
                         device(owner));
  // The false hash has the right length and the size is correct, so this is a conflict with the
  // stored content and not a malformed request. The share stays publishable, as the next call
  // shows.
  EXPECT_EQ(mismatched->status, 409);
  auto published = post("/api/v1/shares/" + id + "/publish",
                        nlohmann::json{{"manifestHash", sha256Hex(sealed)}, {"ciphertextBytes", sealed.size()}, {"formatVersion", 1}, {"preview", nullptr}}.dump(),
                        device(owner));
  ASSERT_EQ(published->status, 204);

  auto read = publicContent(kToken);
  ASSERT_EQ(read->status, 200);
  EXPECT_EQ(read->body, sealed);
  EXPECT_EQ(read->get_header_value("content-type"), "application/octet-stream");
  // A stored copy could still be served after the share is revoked, so caches are told to keep
  // none.
  EXPECT_EQ(read->get_header_value("cache-control"), "no-store");

  auto listed = client_->Get("/api/v1/shares", device(owner));
  ASSERT_EQ(listed->status, 200);
  const auto items = json(listed).at("data").at("items");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].at("id"), id);
  EXPECT_EQ(items[0].at("status"), "active");
  // Publishing leaves the share at revision 0, the number the first revision has to name.
  EXPECT_EQ(items[0].at("revision"), 0);
  EXPECT_EQ(items[0].at("ownerEnvelope"), "envelope-1");
  EXPECT_EQ(items[0].at("sourceDocumentId"), kDocument);
  EXPECT_TRUE(json(listed).at("data").at("nextCursor").is_null());

  // The writer states which revision it started from, and the server accepts the new content only
  // if that is still the current one.
  const auto revision = [&](int expected, const std::string& text) {
    return post("/api/v1/shares/" + id + "/revisions",
                nlohmann::json{{"expectedRevision", expected}, {"ciphertext", text}, {"ownerEnvelope", "envelope-2"}, {"preview", nullptr}}.dump(),
                device(owner));
  };
  // Moves the share from revision 0 to 1 under the same token, so links already handed out show
  // the new content.
  auto revised = revision(0, "second");
  ASSERT_EQ(revised->status, 200);
  EXPECT_EQ(json(revised).at("data").at("manifestHash"), sha256Hex("second"));
  EXPECT_EQ(publicContent(kToken)->body, "second");
  // A writer working from an older revision does not overwrite the newer one.
  EXPECT_EQ(revision(0, "stale")->status, 409);
  EXPECT_EQ(publicContent(kToken)->body, "second");

  ASSERT_EQ(post("/api/v1/shares/" + id + "/revoke", "", device(owner))->status, 204);
  auto gone = publicContent(kToken);
  EXPECT_EQ(gone->status, 410);
  EXPECT_EQ(errorCode(gone), "SHARE_GONE");
  // A revoked share stays in its owner's list with a changed status instead of disappearing.
  EXPECT_EQ(json(client_->Get("/api/v1/shares", device(owner))).at("data").at("items")[0].at("status"), "revoked");
  // Revision 1 is the current one, so the number is right and the 410 can only come from the
  // revocation. A stale number would have given 409.
  EXPECT_EQ(revision(1, "after")->status, 410);
}

TEST_F(ShareTest, OnlyTheOwnerReachesAShare) {
  const std::string owner = newDevice("a");
  const std::string stranger = newDevice("b");
  const std::string id = activeShare(owner, kToken, "sealed");
  const std::string base = "/api/v1/shares/" + id;
  // A stranger with a valid session gets 404, the answer for a share that does not exist, so the
  // id is not confirmed. Having no session at all is a 401, as below.
  EXPECT_EQ(post(base + "/revoke", "", device(stranger))->status, 404);
  EXPECT_EQ(upload(stranger, id, "other")->status, 404);
  EXPECT_EQ(post(base + "/revoke", "")->status, 401);
  EXPECT_EQ(json(client_->Get("/api/v1/shares", device(stranger))).at("data").at("items").size(), 0u);
  EXPECT_EQ(client_->Get("/api/v1/shares")->status, 401);
  // The content is unchanged and still readable, so the refused upload and revocations had no
  // effect.
  EXPECT_EQ(publicContent(kToken)->body, "sealed");
}

TEST_F(ShareTest, MalformedRequestsAreRefused) {
  const std::string owner = newDevice("a");
  const std::string id = activeShare(owner, kToken, "sealed");
  struct Case {
    const char* what;
    httplib::Result result;
    int status;
  };
  // The requests are sent while this array is built, from top to bottom, and the loop below only
  // looks at the answers. All of them run against the one share published above, which is why its
  // token counts as taken and its upload as a conflict. The owner envelope of 16,001 characters is
  // one over the limit.
  const Case cases[] = {
      {"a past expiry", reserve(owner, {{"expiresAt", "2020-01-01T00:00:00.000Z"}}), 400},
      {"an expiry that is no time", reserve(owner, {{"expiresAt", "tomorrow"}}), 400},
      {"a token of 42 characters", reserve(owner, {{"expiresAt", future()}, {"shareToken", std::string(42, 'T')}}), 400},
      {"a token taken by another share", reserve(owner, {{"expiresAt", future()}, {"shareToken", kToken}}), 409},
      {"a document id that is no UUID", reserve(owner, {{"expiresAt", future()}, {"sourceDocumentId", "doc-1"}}), 400},
      {"an owner envelope over 16,000 characters", reserve(owner, {{"expiresAt", future()}, {"ownerEnvelope", std::string(16'001, 'e')}}), 400},
      {"an upload to an active share", upload(owner, id, "again"), 409},
      {"a preview image that is not JPEG",
       post("/api/v1/shares/" + id + "/revisions",
            nlohmann::json{{"expectedRevision", 0}, {"ciphertext", "x"}, {"ownerEnvelope", "e"},
                           {"preview", {{"title", "T"}, {"image", "data:image/png;base64,AAAA"}}}}.dump(), device(owner)), 400},
      {"a revision without ciphertext",
       post("/api/v1/shares/" + id + "/revisions", nlohmann::json{{"expectedRevision", 0}, {"ownerEnvelope", "e"}}.dump(), device(owner)), 400},
      {"an unknown token", publicContent(std::string(43, 'U')), 404},
      {"a token of the wrong form", publicContent("short"), 404},
      {"an upload declared as text",
       client_->Put(("/api/v1/shares/" + id + "/content").c_str(), device(owner), std::string("x"), "text/plain"), 415},
  };
  // Iterates by reference because an httplib::Result can be moved but not copied.
  for (const auto& c : cases) {
    // A request that failed in transport holds no response, so this has to be checked before the
    // status is read.
    ASSERT_TRUE(c.result) << c.what;
    EXPECT_EQ(c.result->status, c.status) << c.what;
  }
  // None of the refused uploads and revisions may have touched the published content.
  EXPECT_EQ(publicContent(kToken)->body, "sealed");
}

TEST_F(ShareTest, AReservationWithoutTokenGetsOneOfItsOwn) {
  const std::string owner = newDevice("a");
  auto reserved = reserve(owner, {{"expiresAt", future()}});
  ASSERT_EQ(reserved->status, 200);
  // regex_match has to cover the whole string, so the token is exactly 43 characters, all of which
  // can stand in a URL path without escaping.
  EXPECT_TRUE(std::regex_match(json(reserved).at("data").at("shareToken").get<std::string>(), std::regex("[A-Za-z0-9_-]{43}")));
}

}  // namespace
}  // namespace tavrin::backend::testing
