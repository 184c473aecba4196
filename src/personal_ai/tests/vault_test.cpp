// The provider-key vault: its refusals and Keychain failures on the in-memory Keychain, and its
// limits on the session's real keyring.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "keychain/memory_keychain.h"
#include "keychain/secret_service_keychain.h"
#include "personal_ai/vault.h"

namespace tavrin::personal_ai {
namespace {

using keychain::MemoryKeychain;
using keychain::Status;
using nlohmann::json;

// Drives personal_ai_vault with window, operation and value, and compares the JSON it returns or
// the text of the exception it throws. Refusals and storage failures use an in-memory keychain
// whose operations can be made to fail one by one. Storing, replacing and size limits run on the
// real keyring, under an identifier holding the process id, and the item is removed after each
// test.
constexpr const char* kApp = "com.holbek.tavrin";

using Value = std::optional<std::string>;

// The command's error text, or "" when it succeeded.
std::string error_of(std::string_view window, const std::string& operation, const Value& value,
                     keychain::Keychain& keychain, std::string_view app = kApp) {
  try {
    // The result is dropped, so "" says only that nothing was thrown; tests that care about the
    // answer call the vault directly.
    personal_ai_vault(window, app, operation, value, keychain);
    return "";
  } catch (const std::exception& error) {
    return error.what();
  }
}

TEST(VaultItem, IsTheApplicationsConnectionsItem) {
  const auto item = vault_item(kApp);
  // Saved connections are found by this exact service and account, so a change to either would
  // leave existing items unread.
  EXPECT_EQ(item.service, "com.holbek.tavrin.personal-ai.device-v1");
  EXPECT_EQ(item.account, "connections");
  EXPECT_FALSE(item.synchronizable);
}

TEST(Vault, RefusesBadCallsWithoutTouchingTheKeychain) {
  struct Case {
    const char* window;
    const char* operation;
    Value value;
    const char* error;
  };
  // Rows with two faults fix the order of the checks: "delete" from "oauth-1" reports the window,
  // not the operation. Operation names are case-sensitive, and 65537 bytes is one over the limit.
  const Case cases[] = {
      {"oauth-1", "get", std::nullopt, "Unsupported window"},
      {"oauth-1", "set", "[]", "Unsupported window"},
      {"oauth-1", "delete", std::nullopt, "Unsupported window"},
      {"main", "delete", std::nullopt, "Unsupported secure operation"},
      {"main", "GET", std::nullopt, "Unsupported secure operation"},
      {"main", "", "[]", "Unsupported secure operation"},
      {"main", "set", std::nullopt, "Missing secure value"},
      {"main", "set", std::string(65537, 'x'), "Secure value too large"},
  };
  for (const auto& c : cases) {
    MemoryKeychain keychain;
    for (auto operation : {MemoryKeychain::Operation::add, MemoryKeychain::Operation::update,
                           MemoryKeychain::Operation::copy, MemoryKeychain::Operation::remove})
      keychain.inject(operation, Status::not_available);  // any touch would show as another error
    EXPECT_EQ(error_of(c.window, c.operation, c.value, keychain), c.error) << c.window << " " << c.operation;
  }
}

TEST(Vault, MapsKeychainOutcomes) {
  MemoryKeychain keychain;
  // A missing item is answered with null, not with an error.
  EXPECT_EQ(personal_ai_vault("main", kApp, "get", std::nullopt, keychain), nullptr);
  EXPECT_EQ(personal_ai_vault("main", kApp, "remove", std::nullopt, keychain), nullptr) << "removing nothing is fine";

  // Stored directly, past the vault's own checks. The byte 0xff never occurs in UTF-8, so get
  // finds data it cannot return as text.
  ASSERT_EQ(keychain.add(vault_item(kApp), "\xff\xfe"), Status::success);
  EXPECT_EQ(error_of("main", "get", std::nullopt, keychain), "Invalid secure data");

  keychain.inject(MemoryKeychain::Operation::copy, Status::not_available);
  EXPECT_EQ(error_of("main", "get", std::nullopt, keychain), "Secure storage unavailable");
  keychain.inject(MemoryKeychain::Operation::remove, Status::not_available);
  EXPECT_EQ(error_of("main", "remove", std::nullopt, keychain), "Secure storage unavailable");
  // The item already exists, so set has to go through update and meets the fault there.
  keychain.inject(MemoryKeychain::Operation::update, Status::not_available);
  EXPECT_EQ(error_of("main", "set", "[]", keychain), "Secure storage unavailable");

  // The copy fault from above has to go, or the direct read below could fail too.
  keychain.clear_faults();
  std::string kept;
  ASSERT_EQ(keychain.copy(vault_item(kApp), kept), Status::success);
  EXPECT_EQ(kept, "\xff\xfe") << "a failed set keeps the old item";
}

// On the real keyring, under an identifier of this test run so a person's own vault is untouched.
class VaultOnKeyring : public ::testing::Test {
 protected:
  // Runs after a failed assertion as well, so no test item stays in the keyring. The status is
  // ignored because the item may already be gone.
  void TearDown() override { keychain_.remove(vault_item(app_)); }
  json call(const std::string& operation, const Value& value = std::nullopt) {
    // A refusal is not caught here and fails the test; expected refusals go through error_of
    // instead.
    return personal_ai_vault("main", app_, operation, value, keychain_);
  }

  keychain::SecretServiceKeychain keychain_;
  std::string app_ = "com.holbek.tavrin.tests." + std::to_string(getpid());
};

TEST_F(VaultOnKeyring, StoresReplacesAndRemovesUpToTheLimit) {
  EXPECT_EQ(call("get"), nullptr);

  const std::string first = R"([{"id":"a","secret":"sk-1","models":[]}])";
  EXPECT_EQ(call("set", first), nullptr);
  // The value comes back as one JSON string with the same text, not as a parsed array.
  EXPECT_EQ(call("get"), first);

  // 65536 bytes is the largest value accepted; adding one "v" below makes 65537, which is refused.
  const std::string largest(65536, 'v');
  EXPECT_EQ(call("set", largest), nullptr);
  EXPECT_EQ(call("get"), largest) << "set twice replaces the data";

  EXPECT_EQ(error_of("main", "set", largest + "v", keychain_, app_), "Secure value too large");
  EXPECT_EQ(call("get"), largest) << "a refused set keeps the old item";

  EXPECT_EQ(error_of("oauth-1", "remove", std::nullopt, keychain_, app_), "Unsupported window");
  EXPECT_EQ(error_of("oauth-1", "get", std::nullopt, keychain_, app_), "Unsupported window");
  // Shows that the remove refused for the other window left the item in place.
  EXPECT_EQ(call("get"), largest);

  EXPECT_EQ(call("remove"), nullptr);
  EXPECT_EQ(call("remove"), nullptr);
  EXPECT_EQ(call("get"), nullptr);
}

TEST_F(VaultOnKeyring, TextWithHangulAndNulRoundTrips) {
  // The bytes ed 95 9c are one Hangul syllable in UTF-8. The length is given because a string made
  // from the literal alone would stop at the NUL; the comparison below covers the bytes after it
  // too.
  const std::string text("[{\"label\":\"\xed\x95\x9c\",\"secret\":\"a\0b\"}]", 31);
  EXPECT_EQ(call("set", text), nullptr);
  EXPECT_EQ(call("get"), text);
}

}  // namespace
}  // namespace tavrin::personal_ai
