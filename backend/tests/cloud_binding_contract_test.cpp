// The cloud binding check: a cloud account holds one library, and only with the library's session.

#include "backend_fixture.h"

namespace tavrin::backend::testing {
namespace {

class CloudBindingTest : public BackendTest {
 protected:
  httplib::Result verify(const std::string& token, const nlohmann::json& body) {
    return post("/api/v1/library/cloud-binding/verify", body.dump(), device(token));
  }
  static nlohmann::json binding(const std::string& provider, const std::string& account) {
    return {{"provider", provider}, {"providerAccountId", account}};
  }
};

TEST_F(CloudBindingTest, AnAccountHoldsTheFirstLibraryThatVerifiesItAndRefusesOthersWithConflict) {
  const auto mine = bootstrap("key-mine", "device-mine");
  const auto theirs = bootstrap("key-theirs", "device-theirs");
  const std::string myToken = mine.at("session").at("accessToken");
  const std::string theirToken = theirs.at("session").at("accessToken");

  auto bound = verify(myToken, binding("icloud", "_account-1"));
  ASSERT_EQ(bound->status, 200);
  EXPECT_EQ(json(bound).at("data").at("libraryId"), mine.at("identity").at("id"));
  // Verifying again, as every sync pass does, keeps the binding.
  EXPECT_EQ(verify(myToken, binding("icloud", "_account-1"))->status, 200);

  auto refused = verify(theirToken, binding("icloud", "_account-1"));
  ASSERT_EQ(refused->status, 409);
  EXPECT_EQ(errorCode(refused), "CLOUD_ACCOUNT_BOUND");
  EXPECT_EQ(json(refused).at("error").at("messageParams").at("provider"), "icloud");

  // The same account id at the other provider is another account; one library may use both clouds.
  EXPECT_EQ(verify(theirToken, binding("google_drive", "_account-1"))->status, 200);
  EXPECT_EQ(verify(theirToken, binding("icloud", "_account-2"))->status, 200);
  EXPECT_EQ(verify(myToken, binding("google_drive", "_account-1"))->status, 409);

  // A deleted library lets go of its accounts.
  ASSERT_EQ(del("/api/v1/identity", R"({"confirmation":"DELETE"})", device(myToken))->status, 200);
  EXPECT_EQ(verify(theirToken, binding("icloud", "_account-1"))->status, 200);
}

TEST_F(CloudBindingTest, NeedsTheDeviceSessionAndAWellFormedBinding) {
  const std::string token = bootstrap().at("session").at("accessToken");
  EXPECT_EQ(post("/api/v1/library/cloud-binding/verify", binding("icloud", "a").dump())->status, 401);
  EXPECT_EQ(verify("not-a-session", binding("icloud", "a"))->status, 401);
  const nlohmann::json bad[] = {
      binding("dropbox", "a"),
      binding("google-drive", "a"),  // the wire name is "google_drive"
      binding("icloud", ""),
      {{"provider", "icloud"}},
      {{"provider", "icloud"}, {"providerAccountId", 7}},
  };
  for (const auto& body : bad) {
    SCOPED_TRACE(body.dump());
    auto answer = verify(token, body);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(errorCode(answer), "VALIDATION_ERROR");
  }
  // None of them bound anything: another library can still take the account.
  const std::string other = bootstrap("key-other", "device-other").at("session").at("accessToken");
  EXPECT_EQ(verify(other, binding("icloud", "a"))->status, 200);
}

}  // namespace
}  // namespace tavrin::backend::testing
