// The credential command round-trips values through the session's real keyring; its refusals and
// failures are checked on the in-memory Keychain.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "keychain/memory_keychain.h"
#include "keychain/secret_service_keychain.h"
#include "secure_credential/secure_credential.h"

namespace tavrin::secure_credential {
namespace {

using keychain::MemoryKeychain;
using keychain::Status;
using nlohmann::json;

using Value = std::optional<std::string>;

std::string error_of(std::string_view window, const std::string& action, const std::string& key, const Value& value,
                     keychain::Keychain& keychain) {
  try {
    secure_credential(window, action, key, value, keychain);
    return "";
  } catch (const std::exception& error) {
    return error.what();
  }
}

TEST(SecureCredential, RoundTripsASessionThroughTheKeyring) {
  keychain::SecretServiceKeychain keychain;
  // A service of this test run, so a person's own credentials are untouched.
  const std::string service = "com.holbek.tavrin.tests." + std::to_string(getpid()) + ".credentials";
  auto call = [&](const std::string& action, const std::string& key, const Value& value = std::nullopt) {
    return secure_credential("main", action, key, value, keychain, service);
  };
  const std::string session = R"({"accessToken":"at-1","refreshToken":"rt-\ud55c","expiresAt":1790000000000})";

  EXPECT_EQ(call("get", "identity.session"), json({{"value", nullptr}}));
  EXPECT_EQ(call("set", "identity.session", session), nullptr);
  EXPECT_EQ(call("set", "sync.google-drive.account", "other"), nullptr);
  EXPECT_EQ(call("get", "identity.session"), json({{"value", session}}));
  EXPECT_EQ(call("set", "identity.session", ""), nullptr);
  EXPECT_EQ(call("get", "identity.session"), json({{"value", ""}}));

  EXPECT_EQ(call("delete", "identity.session"), nullptr);
  EXPECT_EQ(call("delete", "identity.session"), nullptr);
  EXPECT_EQ(call("get", "identity.session"), json({{"value", nullptr}}));
  EXPECT_EQ(call("get", "sync.google-drive.account"), json({{"value", "other"}}));
  call("delete", "sync.google-drive.account");
}

TEST(SecureCredential, RefusesBadCallsAndReportsKeychainFailures) {
  struct Case {
    const char* window;
    const char* action;
    const char* key;
    Value value;
    const char* error;
  };
  const Case cases[] = {
      {"oauth-1", "get", "identity.session", std::nullopt, "Unsupported window"},
      {"oauth-1", "set", "identity.session", "v", "Unsupported window"},
      {"main", "remove", "k", std::nullopt, "Unsupported credential action"},
      {"main", "GET", "k", std::nullopt, "Unsupported credential action"},
      {"main", "get", "", std::nullopt, "Invalid credential key"},
      {"main", "set", "", "v", "Invalid credential key"},
      {"main", "set", "k", std::nullopt, "Missing credential value"},
  };
  for (const auto& c : cases) {
    MemoryKeychain keychain;
    EXPECT_EQ(error_of(c.window, c.action, c.key, c.value, keychain), c.error) << c.window << " " << c.action;
    EXPECT_EQ(keychain.size(), 0u);
  }

  MemoryKeychain keychain;
  ASSERT_EQ(keychain.add({std::string(kCredentialService), "k", false}, "\xc0\x80"), Status::success);
  EXPECT_EQ(error_of("main", "get", "k", std::nullopt, keychain), "Invalid secure data");
  keychain.inject(MemoryKeychain::Operation::update, Status::not_available);
  EXPECT_EQ(error_of("main", "set", "k", "v", keychain), "Secure storage unavailable");
  keychain.inject(MemoryKeychain::Operation::copy, Status::not_available);
  EXPECT_EQ(error_of("main", "get", "k", std::nullopt, keychain), "Secure storage unavailable");
  keychain.inject(MemoryKeychain::Operation::remove, Status::not_available);
  EXPECT_EQ(error_of("main", "delete", "k", std::nullopt, keychain), "Secure storage unavailable");
}

}  // namespace
}  // namespace tavrin::secure_credential
