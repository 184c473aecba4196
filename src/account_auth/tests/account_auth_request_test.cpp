// The front's checks, what reaches the bridge, and the reply of this build's bridge.
#include <gtest/gtest.h>

#include <cstring>

#include "account_auth/account_auth_request.h"

namespace tavrin::account_auth {
namespace {

// A copy of the request, so a test can read it after the call without relying on the caller's
// buffer.
std::string last_request;
// Shared by the tests here and not reset between them, which is why the null case puts a reply
// back at its end.
const char* next_reply = R"({"ok":true,"value":"token"})";

char* recording_call(const char* request) {
  last_request = request;
  // Duplicated on the heap because release() passes the reply to free(), which must not be given a
  // string literal.
  return next_reply == nullptr ? nullptr : strdup(next_reply);
}
void release(char* reply) { free(reply); }
const native_bridge::StringFunction kRecorder{recording_call, release, "Account authentication failed"};

const std::string kLowerNonce(64, 'a');

TEST(AccountAuthRequestFront, RefusesOtherWindowsAndMalformedNonces) {
  struct Case {
    const char* name;
    std::string window;
    std::string nonce;
  };
  // The character cases keep the length at 64, so the character alone causes the refusal: 62 zeros
  // plus the two bytes of the accented letter make 64.
  const Case cases[] = {
      {"another window with a valid nonce", "popup-1", kLowerNonce},
      {"63 characters", "main", std::string(63, 'a')},
      {"65 characters", "main", std::string(65, 'a')},
      {"a g", "main", std::string(63, '0') + "g"},
      {"a hyphen", "main", std::string(63, '0') + "-"},
      {"empty", "main", ""},
      {"non-ASCII", "main", std::string(62, '0') + "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    // Cleared per case, so a request recorded earlier can't pass for a call made by this one.
    last_request.clear();
    try {
      account_auth_request(c.window, c.nonce, kRecorder);
      ADD_FAILURE() << c.name << " passed";
    } catch (const native_bridge::BridgeCallError& e) {
      EXPECT_STREQ(e.what(), "Invalid account authentication request") << c.name;
    }
    EXPECT_TRUE(last_request.empty()) << c.name << " reached the bridge";
  }
}

TEST(AccountAuthRequestFront, PassesTheNonceItselfAndAnswersTheReplyUnchanged) {
  // 22 characters of both cases plus 42 make exactly 64; comparing the recorded text with it shows
  // that the letter case survives.
  const std::string mixed = "0123456789abcdefABCDEF" + std::string(42, 'F');
  next_reply = R"({"ok":true,"value":"identity-token"})";
  EXPECT_EQ(account_auth_request("main", mixed, kRecorder), nlohmann::json({{"ok", true}, {"value", "identity-token"}}));
  EXPECT_EQ(last_request, mixed);
  next_reply = R"({"ok":false,"errorDomain":"Platform","errorCode":1001})";
  // A reply with ok false is still a reply: it comes back as data, not as an exception.
  EXPECT_EQ(account_auth_request("main", kLowerNonce, kRecorder)["errorCode"], 1001);
}

TEST(AccountAuthRequestFront, NoReplyFailsTheCommand) {
  next_reply = nullptr;
  try {
    account_auth_request("main", kLowerNonce, kRecorder);
    ADD_FAILURE() << "a missing reply passed";
  } catch (const native_bridge::BridgeCallError& e) {
    EXPECT_STREQ(e.what(), "Account authentication failed");
  }
  next_reply = "{}";
}

TEST(AccountAuthRequestBridge, ThisBuildAnswersThatNativeSignInIsUnavailable) {
  // With no third argument the default bridge is used, so this reads the real function's reply
  // instead of the recorder's.
  const nlohmann::json reply = account_auth_request("main", kLowerNonce);
  EXPECT_EQ(reply, nlohmann::json({{"ok", false}, {"errorDomain", "TavrinAccount"}, {"errorCode", 3}}));
}

}  // namespace
}  // namespace tavrin::account_auth
