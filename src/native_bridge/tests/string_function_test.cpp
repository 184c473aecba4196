/*
 * Drives call_string_function through a fake bridge whose state lives in three globals: the next
 * reply, the last request seen and the number of releases. Each case sets the reply and resets the
 * count before calling, then checks the outcome, the releases and the text that crossed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "native_bridge/string_function.h"

namespace nb = tavrin::native_bridge;

namespace {

// A scripted bridge: answers a copy of `next_reply` (or NULL) and counts releases.
const char* next_reply = nullptr;
std::string last_request;
int released = 0;

// The strdup copy comes from malloc, which is why fake_release hands it to std::free.
char* fake_call(const char* request) {
  last_request = request;
  return next_reply == nullptr ? nullptr : strdup(next_reply);
}

void fake_release(char* reply) {
  ++released;
  std::free(reply);
}

const nb::StringFunction kFake{fake_call, fake_release, "CloudKit bridge returned no response"};

TEST(StringFunctionTest, EveryReplyIsReleasedAndFailuresBecomeTexts) {
  struct Case {
    const char* reply;
    const char* error;  // null: succeeds
    int released;
  };
  // An empty reply still counts as a reply: it is released once and then fails to parse, while
  // NULL fails earlier with nothing to release.
  const Case cases[] = {
      {R"({"ok":true,"value":null})", nullptr, 1},
      {"not json", "[json.exception.parse_error.101]", 1},
      {"", "[json.exception.parse_error.101]", 1},
      {nullptr, "CloudKit bridge returned no response", 0},
  };
  for (const auto& c : cases) {
    next_reply = c.reply;
    released = 0;
    try {
      const auto result = nb::call_string_function(kFake, R"({"operation":"accountStatus"})");
      EXPECT_EQ(c.error, nullptr) << "succeeded with " << result.dump();
      EXPECT_EQ(result, nlohmann::json::parse(c.reply));
    } catch (const nb::BridgeCallError& error) {
      ASSERT_NE(c.error, nullptr) << error.what();
      // Only the start is compared, since the parser appends its own details after the error id.
      EXPECT_TRUE(std::string(error.what()).starts_with(c.error)) << error.what();
    }
    EXPECT_EQ(released, c.released) << (c.reply ? c.reply : "NULL");
    EXPECT_EQ(last_request, R"({"operation":"accountStatus"})");
  }
}

TEST(StringFunctionTest, ARequestWithANulByteNeverReachesTheBridge) {
  last_request = "untouched";
  try {
    // The explicit length 4 keeps the NUL and the "c"; built from the bare literal, the string
    // would end at "ab" and the call would go through.
    nb::call_string_function(kFake, std::string("ab\0c", 4));
    ADD_FAILURE();
  } catch (const nb::BridgeCallError& error) {
    EXPECT_STREQ(error.what(), "nul byte found in provided data at position: 2");
  }
  EXPECT_EQ(last_request, "untouched");
}

}  // namespace
