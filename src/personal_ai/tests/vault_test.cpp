// The provider-key vault: its refusals and Keychain failures on the in-memory Keychain, and its
// limits on the session's real keyring.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/keychain/memory_keychain.h"
#include "platform/keychain/secret_service_keychain.h"
#include "src/personal_ai/vault.h"

namespace tavrin::personal_ai {
namespace {

using keychain::MemoryKeychain;
using keychain::Status;
using nlohmann::json;

constexpr const char* kApp = "com.holbek.tavrin";

// The command's error text, or "" when it succeeded.
std::string error_of(std::string_view window, const json& args, keychain::Keychain& keychain,
                     std::string_view app = kApp) {
  try {
    personal_ai_vault(window, app, args, keychain);
    return "";
  } catch (const std::exception& error) {
    return error.what();
  }
}

TEST(VaultItem, IsTheApplicationsConnectionsItem) {
  const auto item = vault_item(kApp);
  EXPECT_EQ(item.service, "com.holbek.tavrin.personal-ai.device-v1");
  EXPECT_EQ(item.account, "connections");
  EXPECT_FALSE(item.synchronizable);
}

TEST(Vault, RefusesBadCallsWithoutTouchingTheKeychain) {
  struct Case {
    const char* window;
    json args;
    const char* error;
  };
  const Case cases[] = {
      {"oauth-1", {{"operation", "get"}, {"value", nullptr}}, "Unsupported window"},
      {"oauth-1", {{"operation", "set"}, {"value", "[]"}}, "Unsupported window"},
      {"oauth-1", {{"operation", "delete"}}, "Unsupported window"},
      {"main", {{"operation", "delete"}, {"value", nullptr}}, "Unsupported secure operation"},
      {"main", {{"operation", "GET"}}, "Unsupported secure operation"},
      {"main", {{"operation", "set"}, {"value", nullptr}}, "Missing secure value"},
      {"main", {{"operation", "set"}}, "Missing secure value"},
      {"main", {{"operation", "set"}, {"value", std::string(65537, 'x')}}, "Secure value too large"},
      {"main", {{"value", "x"}},
       "invalid args `operation` for command `personal_ai_vault`: command personal_ai_vault missing required key "
       "operation"},
      {"main", {{"operation", 1}}, "invalid args `operation` for command `personal_ai_vault`: invalid type: number, expected a string"},
      {"main", {{"operation", "set"}, {"value", 5}},
       "invalid args `value` for command `personal_ai_vault`: invalid type: number, expected a string or null"},
  };
  for (const auto& c : cases) {
    MemoryKeychain keychain;
    for (auto operation : {MemoryKeychain::Operation::add, MemoryKeychain::Operation::update,
                           MemoryKeychain::Operation::copy, MemoryKeychain::Operation::remove})
      keychain.inject(operation, Status::not_available);  // any touch would show as another error
    EXPECT_EQ(error_of(c.window, c.args, keychain), c.error) << c.window << " " << c.args.dump().substr(0, 80);
  }
}

TEST(Vault, MapsKeychainOutcomes) {
  MemoryKeychain keychain;
  const json get = {{"operation", "get"}, {"value", nullptr}};
  const json remove = {{"operation", "remove"}, {"value", nullptr}};
  EXPECT_EQ(personal_ai_vault("main", kApp, get, keychain), nullptr);
  EXPECT_EQ(personal_ai_vault("main", kApp, remove, keychain), nullptr) << "removing nothing is fine";

  ASSERT_EQ(keychain.add(vault_item(kApp), "\xff\xfe"), Status::success);
  EXPECT_EQ(error_of("main", get, keychain), "Invalid secure data");

  keychain.inject(MemoryKeychain::Operation::copy, Status::not_available);
  EXPECT_EQ(error_of("main", get, keychain), "Secure storage unavailable");
  keychain.inject(MemoryKeychain::Operation::remove, Status::not_available);
  EXPECT_EQ(error_of("main", remove, keychain), "Secure storage unavailable");
  keychain.inject(MemoryKeychain::Operation::update, Status::not_available);
  EXPECT_EQ(error_of("main", {{"operation", "set"}, {"value", "[]"}}, keychain), "Secure storage unavailable");

  keychain.clear_faults();
  std::string kept;
  ASSERT_EQ(keychain.copy(vault_item(kApp), kept), Status::success);
  EXPECT_EQ(kept, "\xff\xfe") << "a failed set keeps the old item";
}

// On the real keyring, under an identifier of this test run so a person's own vault is untouched.
class VaultOnKeyring : public ::testing::Test {
 protected:
  void TearDown() override { keychain_.remove(vault_item(app_)); }
  json call(const json& args) { return personal_ai_vault("main", app_, args, keychain_); }

  keychain::SecretServiceKeychain keychain_;
  std::string app_ = "com.holbek.tavrin.tests." + std::to_string(getpid());
};

TEST_F(VaultOnKeyring, StoresReplacesAndRemovesUpToTheLimit) {
  const json get = {{"operation", "get"}, {"value", nullptr}};
  EXPECT_EQ(call(get), nullptr);

  const std::string first = R"([{"id":"a","secret":"sk-1","models":[]}])";
  EXPECT_EQ(call({{"operation", "set"}, {"value", first}}), nullptr);
  EXPECT_EQ(call(get), first);

  const std::string largest(65536, 'v');
  EXPECT_EQ(call({{"operation", "set"}, {"value", largest}}), nullptr);
  EXPECT_EQ(call(get), largest) << "set twice replaces the data";

  EXPECT_EQ(error_of("main", {{"operation", "set"}, {"value", largest + "v"}}, keychain_, app_),
            "Secure value too large");
  EXPECT_EQ(call(get), largest) << "a refused set keeps the old item";

  EXPECT_EQ(error_of("oauth-1", {{"operation", "remove"}, {"value", nullptr}}, keychain_, app_), "Unsupported window");
  EXPECT_EQ(error_of("oauth-1", get, keychain_, app_), "Unsupported window");
  EXPECT_EQ(call(get), largest);

  const json remove = {{"operation", "remove"}, {"value", nullptr}};
  EXPECT_EQ(call(remove), nullptr);
  EXPECT_EQ(call(remove), nullptr);
  EXPECT_EQ(call(get), nullptr);
}

TEST_F(VaultOnKeyring, TextWithHangulAndNulRoundTrips) {
  const std::string text("[{\"label\":\"\xed\x95\x9c\",\"secret\":\"a\0b\"}]", 31);
  EXPECT_EQ(call({{"operation", "set"}, {"value", text}}), nullptr);
  EXPECT_EQ(call({{"operation", "get"}}), text);
}

}  // namespace
}  // namespace tavrin::personal_ai
