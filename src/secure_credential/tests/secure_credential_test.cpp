// The credential command round-trips values through the session's real keyring; its refusals and
// failures are checked on the in-memory Keychain.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/keychain/memory_keychain.h"
#include "platform/keychain/secret_service_keychain.h"
#include "src/secure_credential/secure_credential.h"

namespace tavrin::secure_credential {
namespace {

using keychain::MemoryKeychain;
using keychain::Status;
using nlohmann::json;

std::string error_of(std::string_view window, const json& args, keychain::Keychain& keychain) {
  try {
    secure_credential(window, args, keychain);
    return "";
  } catch (const std::exception& error) {
    return error.what();
  }
}

TEST(SecureCredential, RoundTripsASessionThroughTheKeyring) {
  keychain::SecretServiceKeychain keychain;
  // A service of this test run, so a person's own credentials are untouched.
  const std::string service = "com.holbek.tavrin.tests." + std::to_string(getpid()) + ".credentials";
  auto call = [&](const json& args) { return secure_credential("main", args, keychain, service); };
  const std::string session = R"({"accessToken":"at-1","refreshToken":"rt-\ud55c","expiresAt":1790000000000})";

  EXPECT_EQ(call({{"action", "get"}, {"key", "identity.session"}}), json({{"value", nullptr}}));
  EXPECT_EQ(call({{"action", "set"}, {"key", "identity.session"}, {"value", session}}), nullptr);
  EXPECT_EQ(call({{"action", "set"}, {"key", "sync.google-drive.account"}, {"value", "other"}}), nullptr);
  EXPECT_EQ(call({{"action", "get"}, {"key", "identity.session"}}), json({{"value", session}}));
  EXPECT_EQ(call({{"action", "set"}, {"key", "identity.session"}, {"value", ""}}), nullptr);
  EXPECT_EQ(call({{"action", "get"}, {"key", "identity.session"}}), json({{"value", ""}}));

  EXPECT_EQ(call({{"action", "delete"}, {"key", "identity.session"}}), nullptr);
  EXPECT_EQ(call({{"action", "delete"}, {"key", "identity.session"}}), nullptr);
  EXPECT_EQ(call({{"action", "get"}, {"key", "identity.session"}}), json({{"value", nullptr}}));
  EXPECT_EQ(call({{"action", "get"}, {"key", "sync.google-drive.account"}}), json({{"value", "other"}}));
  call({{"action", "delete"}, {"key", "sync.google-drive.account"}});
}

TEST(SecureCredential, RefusesBadCallsAndReportsKeychainFailures) {
  struct Case {
    const char* window;
    json args;
    const char* error;
  };
  const Case cases[] = {
      {"oauth-1", {{"action", "get"}, {"key", "identity.session"}}, "Unsupported window"},
      {"main", {{"action", "remove"}, {"key", "k"}}, "Unsupported credential action"},
      {"main", {{"key", "k"}}, "Unsupported credential action"},
      {"main", json::array(), "Unsupported credential action"},
      {"main", {{"action", "get"}}, "Invalid credential key"},
      {"main", {{"action", "get"}, {"key", ""}}, "Invalid credential key"},
      {"main", {{"action", "set"}, {"key", "k"}}, "Missing credential value"},
      {"main", {{"action", "set"}, {"key", "k"}, {"value", nullptr}}, "Missing credential value"},
  };
  for (const auto& c : cases) {
    MemoryKeychain keychain;
    EXPECT_EQ(error_of(c.window, c.args, keychain), c.error) << c.args.dump();
    EXPECT_EQ(keychain.size(), 0u);
  }

  MemoryKeychain keychain;
  ASSERT_EQ(keychain.add({std::string(kCredentialService), "k", false}, "\xc0\x80"), Status::success);
  EXPECT_EQ(error_of("main", {{"action", "get"}, {"key", "k"}}, keychain), "Invalid secure data");
  keychain.inject(MemoryKeychain::Operation::update, Status::not_available);
  EXPECT_EQ(error_of("main", {{"action", "set"}, {"key", "k"}, {"value", "v"}}, keychain), "Secure storage unavailable");
  keychain.inject(MemoryKeychain::Operation::copy, Status::not_available);
  EXPECT_EQ(error_of("main", {{"action", "get"}, {"key", "k"}}, keychain), "Secure storage unavailable");
  keychain.inject(MemoryKeychain::Operation::remove, Status::not_available);
  EXPECT_EQ(error_of("main", {{"action", "delete"}, {"key", "k"}}, keychain), "Secure storage unavailable");
}

}  // namespace
}  // namespace tavrin::secure_credential
