// The front's checks in their order, and what reaches the bridge.
#include <gtest/gtest.h>

#include <cstring>

#include "speech/speech_request.h"

namespace tavrin::speech_command {
namespace {

// The recorder is a plain function and captures nothing, so the tests talk to it through these two
// globals: it writes last_request and reads next_reply. Each test sets the reply it needs before
// calling.
std::string last_request;
const char* next_reply = "{}";

char* recording_call(const char* request) {
  last_request = request;
  // The reply is a heap copy because release() hands it to free(), which must not be given a
  // string literal.
  return next_reply == nullptr ? nullptr : strdup(next_reply);
}
void release(char* reply) { free(reply); }
const native_bridge::StringFunction kRecorder{recording_call, release, "speech_request_failed"};

TEST(SpeechRequestFront, RefusesInCheckOrderWithOneCode) {
  // One byte past the limit; the 64-byte id and locale accepted in the next test pin the other
  // side of it.
  const std::string long_id(65, 'a');
  struct Case {
    const char* name;
    std::string window;
    SpeechRequest request;
  };
  const Case cases[] = {
      {"another window", "popup-1", {"inspect", "", "", false}},
      {"unknown operation", "main", {"Inspect", "", "", false}},
      {"id over 64 bytes", "main", {"poll", long_id, "", false}},
      {"locale over 64 bytes", "main", {"start", "s1", std::string(65, 'e'), false}},
      {"underscore locale", "main", {"start", "s1", "en_US", false}},
      {"non-ASCII id", "main", {"poll", "s\xC3\xA9", "", false}},
      {"empty id for poll", "main", {"poll", "", "", false}},
      {"empty id for stop", "main", {"stop", "", "", false}},
      {"empty id for cancel", "main", {"cancel", "", "", false}},
      {"empty locale for start", "main", {"start", "s1", "", false}},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that text left by an earlier call is not mistaken for this one
    // reaching the bridge.
    last_request.clear();
    try {
      speech_request(c.window, c.request, kRecorder);
      ADD_FAILURE() << c.name << " passed";
    } catch (const native_bridge::BridgeCallError& e) {
      EXPECT_STREQ(e.what(), "invalid_speech_request") << c.name;
    }
    EXPECT_TRUE(last_request.empty()) << c.name << " reached the bridge";
  }
}

TEST(SpeechRequestFront, PassesValidRequestsAndAnswersTheReplyUnchanged) {
  next_reply = R"({"available":true,"locales":["en-US"],"onDeviceLocales":[]})";
  EXPECT_EQ(speech_request("main", {"inspect", "", "", false}, kRecorder)["locales"], nlohmann::json::array({"en-US"}));
  // Comparing the raw text pins the key order, and shows that empty fields are sent rather than
  // left out.
  EXPECT_EQ(last_request, R"({"operation":"inspect","sessionId":"","locale":"","onDevice":false})");
  next_reply = R"({"opened":false})";
  EXPECT_EQ(speech_request("main", {"settings", "", "", false}, kRecorder), nlohmann::json({{"opened", false}}));
  // An "error" inside a reply is ordinary data to the front: it is returned, not thrown.
  next_reply = R"({"error":"busy"})";
  EXPECT_EQ(speech_request("main", {"start", "A-1", "en-US", true}, kRecorder), nlohmann::json({{"error", "busy"}}));
  EXPECT_EQ(last_request, R"({"operation":"start","sessionId":"A-1","locale":"en-US","onDevice":true})");
  next_reply = "{}";
  EXPECT_EQ(speech_request("main", {"poll", std::string(64, 'x'), std::string(64, 'y'), false}, kRecorder),
            nlohmann::json::object());
}

TEST(SpeechRequestFront, NoReplyFailsWithItsCode) {
  // The null makes recording_call answer with no string at all, unlike "{}", which is a valid
  // empty reply.
  next_reply = nullptr;
  try {
    speech_request("main", {"poll", "s1", "", false}, kRecorder);
    ADD_FAILURE() << "a missing reply passed";
  } catch (const native_bridge::BridgeCallError& e) {
    EXPECT_STREQ(e.what(), "speech_request_failed");
  }
  // Puts the default back, so a test that runs later in this process does not inherit the null.
  next_reply = "{}";
}

}  // namespace
}  // namespace tavrin::speech_command
