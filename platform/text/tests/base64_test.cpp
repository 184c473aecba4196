// The one Base64 codec: the standard's vectors, what it refuses, and generated round trips both ways.

#include "text/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tavrin::text {
namespace {

TEST(Base64, MatchesTheStandardVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xfb\xff\x00", 3), "+/8A"},
      {"Man is", "TWFuIGlz"}, {"Ma", "TWE="}, {"M", "TQ=="}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(plain), encoded);
    EXPECT_EQ(base64_decode(encoded), plain);
  }
}

TEST(Base64, RefusesTextThatIsNotStrictBase64) {
  for (const char* text : {"Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm-v", "TWE", "TQ=", "T===", "TW=E", "TWFu\nIGlz",
                           "TWFu IGlz", "TWF-", " TWE=", "TWE= ", "TWE=\n", "=", "==", "Zh==", "Zm9=", "Zm9v_w=="}) {
    EXPECT_FALSE(base64_decode(text)) << ::testing::PrintToString(text);
  }
}

TEST(Base64, RefusesEveryByteOutsideTheAlphabetWhereverItStands) {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  int refused = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (alphabet.find(static_cast<char>(byte)) != std::string_view::npos) continue;
    // In each place of a group of four, in a first and in a later group.
    for (const std::string text : {"T2%e", "%2Fe", "T%Fe", "T2F%", "Zm9vT2%e", "Zm9v%2Fe"}) {
      std::string bad = text;
      bad[bad.find('%')] = static_cast<char>(byte);
      EXPECT_FALSE(base64_decode(bad)) << "byte " << byte << " in " << ::testing::PrintToString(bad);
      ++refused;
    }
  }
  EXPECT_EQ(refused, (256 - 65) * 6);
  EXPECT_FALSE(base64_decode("T2\x9a" "e"));  // read as "T2/e" by libsodium 1.0.18
  EXPECT_EQ(base64_decode("T2/e"), std::string("Oo\xde", 3));
}

TEST(Base64, DecodingUndoesEncoding) {
  std::mt19937 random(4648);
  for (int i = 0; i < 2000; ++i) {
    std::string bytes(random() % 300, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    const std::string encoded = base64_encode(bytes);
    EXPECT_EQ(encoded.size() % 4, 0u);
    EXPECT_EQ(base64_decode(encoded), bytes) << encoded;
  }
  const std::string large(3'000'001, '\x89');  // an image-sized payload, not a multiple of three
  EXPECT_EQ(base64_decode(base64_encode(large)), large);
}

TEST(Base64, EveryTextItAcceptsIsTheEncodingOfWhatItDecodesTo) {
  // Random texts over the alphabet and the pad, now and then any byte at all: only the one canonical form of
  // some bytes may pass.
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  std::mt19937 random(1987);
  int accepted = 0;
  for (int i = 0; i < 50000; ++i) {
    std::string text(random() % 13, '\0');
    for (char& c : text) {
      c = random() % 16 == 0 ? static_cast<char>(random() & 0xFF)
                             : alphabet[random() % (random() % 4 == 0 ? alphabet.size() : alphabet.size() - 1)];
    }
    if (const auto bytes = base64_decode(text)) {
      ++accepted;
      EXPECT_EQ(base64_encode(*bytes), text);
    }
  }
  EXPECT_GT(accepted, 1000);
}

}  // namespace
}  // namespace tavrin::text
