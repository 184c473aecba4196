/*
 * Checks Base64 encoding and decoding against known pairs, and that malformed text is refused.
 */
#include "shell/base64.h"

#include <gtest/gtest.h>

namespace tavrin::shell {
namespace {

TEST(Base64, MatchesTheStandardVectors) {
  // The explicit length 3 keeps the final zero byte, which would otherwise end the string early.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xfb\xff\x00", 3), "+/8A"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(plain), encoded);
    EXPECT_EQ(base64_decode(encoded), plain);
  }
}

TEST(Base64, RefusesTextThatIsNotBase64) {
  for (const char* text : {"Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm-v"}) EXPECT_FALSE(base64_decode(text)) << text;
}

}  // namespace
}  // namespace tavrin::shell
