#include "bookmark/bookmark.h"
#include "bookmark/bookmark_secret.h"
#include "keychain/memory_keychain.h"

#include <gtest/gtest.h>

#include <random>

namespace tavrin::platform::bookmark {
namespace {

const std::string kSecret(32, '\x07');

TEST(BookmarkCoding, RoundTripsEveryFileAndOpensOnlyUnderItsOwnSecret) {
  std::vector<FileIdentity> files = {
      {"/", 0, 0},
      {"/home/w/notes.txt", 2049, 1234567},
      {"/home/w/참고 자료/사진.png", ~0ull, ~0ull - 1},
      {std::string("/odd\0name\xff", 10), 1ull << 63, 1},
      {"/" + std::string(5000, 'a'), 7, 7},
  };
  // Generated cases beside the table: any bytes, any numbers.
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 300; ++i) {
    std::string path(random() % 200, '\0');
    for (auto& byte : path) byte = static_cast<char>(random());
    files.push_back({path, random(), random()});
  }
  for (const auto& file : files) {
    const auto data = encode(file, kSecret);
    EXPECT_EQ(decode(data, kSecret), file);
    EXPECT_EQ(decode(data, std::string(32, '\x08')), std::nullopt);
    auto altered = data;
    altered[random() % altered.size()] ^= static_cast<char>(1 << (random() % 8));
    EXPECT_EQ(decode(altered, kSecret), std::nullopt);
    EXPECT_EQ(decode(std::string_view(data).substr(0, data.size() - 1), kSecret), std::nullopt);
  }
  EXPECT_EQ(decode("", kSecret), std::nullopt);
}

TEST(BookmarkSecret, IsMadeOnceAndKeptPerProfile) {
  keychain::MemoryKeychain keychain;
  const auto first = profile_secret(keychain, "/profiles/a");
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(profile_secret(keychain, "/profiles/a/"), first);  // the same folder, read back
  EXPECT_NE(profile_secret(keychain, "/profiles/b"), first);
  keychain.inject(keychain::MemoryKeychain::Operation::copy, keychain::Status::not_available);
  try {
    profile_secret(keychain, "/profiles/a");
    FAIL() << "a failing Keychain gave a secret";
  } catch (const BookmarkError& error) {
    EXPECT_STREQ(error.what(), "Secure storage unavailable");
  }
}

}  // namespace
}  // namespace tavrin::platform::bookmark
