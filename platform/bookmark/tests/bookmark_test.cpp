#include "bookmark/bookmark.h"
#include "bookmark/bookmark_secret.h"
#include "keychain/memory_keychain.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <random>

namespace tavrin::platform::bookmark {
namespace {

const std::string kSecret(32, '\x07');

using Kind = FileStamp::Kind;

TEST(BookmarkCoding, RoundTripsEveryFileAndOpensOnlyUnderItsOwnSecret) {
  std::vector<FileIdentity> files = {
      {"/", 0, 0, {}},
      {"/home/w/notes.txt", 2049, 1234567, {Kind::birth, {1797546995, 963304777}, 0}},
      {"/home/w/참고 자료/사진.png", ~0ull, ~0ull - 1, {Kind::change, {-5, 999999999}, ~0ull}},
      {std::string("/odd\0name\xff", 10), 1ull << 63, 1, {Kind::birth, {INT64_MIN, 0}, 0}},
      {"/" + std::string(5000, 'a'), 7, 7, {Kind::change, {INT64_MAX, 1}, 42}},
  };
  // Generated cases beside the table: any bytes, any numbers, any stamp.
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 300; ++i) {
    std::string path(random() % 200, '\0');
    for (auto& byte : path) byte = static_cast<char>(random());
    const auto kind = static_cast<Kind>(random() % 3);
    files.push_back({path, random(), random(),
                     {kind, {static_cast<std::int64_t>(random()), static_cast<std::uint32_t>(random() % 1'000'000'000)},
                      kind == Kind::change ? random() : 0}});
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

// Bookmark data as the program wrote it before stamps were kept: device, inode, path, HMAC-SHA256 of them.
std::string earlier_form(const FileIdentity& file, const std::string& secret) {
  std::string data;
  for (const auto number : {file.device, file.inode})
    for (int shift = 56; shift >= 0; shift -= 8) data.push_back(static_cast<char>((number >> shift) & 0xff));
  data += file.path;
  unsigned char tag[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), tag, &length);
  return data + std::string(reinterpret_cast<const char*>(tag), length);
}

TEST(BookmarkCoding, ReadsTheEarlierFormWithoutAStamp) {
  const FileIdentity file{"/home/w/old.pdf", 2049, 99, {}};
  EXPECT_EQ(decode(earlier_form(file, kSecret), kSecret), file);
  EXPECT_EQ(decode(earlier_form(file, kSecret), std::string(32, '\x08')), std::nullopt);
  // Data of one form never opens as the other: the stamped seal covers a label.
  auto stamped = encode({file.path, 2049, 99, {Kind::birth, {1, 2}, 0}}, kSecret);
  EXPECT_NE(decode(stamped, kSecret)->stamp.kind, Kind::none);
}

TEST(SameFile, ComparesDeviceInodeAndWhatTheStampKept) {
  const FileTime born{1000, 5};
  const FileTime changed{2000, 7};
  const FileStatus now{10, 20, born, changed, 300};
  struct Case {
    const char* name;
    FileIdentity recorded;
    FileStatus now;
    bool same;
  };
  const Case cases[] = {
      {"same birth", {"/f", 10, 20, {Kind::birth, born, 0}}, now, true},
      {"same birth, changed since", {"/f", 10, 20, {Kind::birth, born, 0}}, {10, 20, born, {9999, 0}, 1}, true},
      {"another birth: a new file in a reused inode", {"/f", 10, 20, {Kind::birth, born, 0}}, {10, 20, FileTime{1000, 6}, changed, 300}, false},
      {"birth no longer told", {"/f", 10, 20, {Kind::birth, born, 0}}, {10, 20, std::nullopt, changed, 300}, false},
      {"same change time and size", {"/f", 10, 20, {Kind::change, changed, 300}}, {10, 20, std::nullopt, changed, 300}, true},
      {"changed since: counted as another", {"/f", 10, 20, {Kind::change, changed, 300}}, {10, 20, std::nullopt, {2001, 0}, 300}, false},
      {"other size", {"/f", 10, 20, {Kind::change, changed, 300}}, {10, 20, std::nullopt, changed, 301}, false},
      {"no stamp: device and inode decide", {"/f", 10, 20, {}}, {10, 20, FileTime{1, 1}, {3, 3}, 1}, true},
      {"other inode", {"/f", 10, 20, {Kind::birth, born, 0}}, {10, 21, born, changed, 300}, false},
      {"other device", {"/f", 10, 20, {}}, {11, 20, born, changed, 300}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_file(c.recorded, c.now), c.same) << c.name;
}

// A scratch folder on the build's own file system, where inodes are reused as a real disk reuses them.
std::filesystem::path scratch_folder(const char* name) {
  auto folder = std::filesystem::current_path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

void write_file(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST(BookmarkResolve, RefusesANewFileThatReusesTheChosenOnesInode) {
  const auto folder = scratch_folder("bookmark-inode-reuse");
  const auto chosen = folder / "chapter.txt";
  write_file(chosen, "the chosen text");
  const auto data = create(chosen.string(), kSecret);
  const auto inode = status_at(chosen.string()).inode;
  EXPECT_EQ(resolve(data, kSecret).path, chosen.string());
  // The chosen file may change and stay the one chosen where birth times are kept.
  write_file(chosen, "the chosen text, edited");
  if (status_at(chosen.string()).birth) {
    EXPECT_NO_THROW(resolve(data, kSecret));
  }

  // A file at the chosen one's device and inode that was born at another time, as a new file given the
  // freed inode is: what the file system tells now decides, not the inode alone.
  const auto now = status_at(chosen.string());
  auto other = stamp_of(now);
  other.time.seconds -= 1;
  const auto earlier = encode({chosen.string(), now.device, now.inode, other}, kSecret);
  try {
    resolve(earlier, kSecret);
    FAIL() << "a file born at another time resolved";
  } catch (const BookmarkError& error) {
    EXPECT_STREQ(error.what(), replaced_error);
  }
  EXPECT_NO_THROW(resolve(encode({chosen.string(), now.device, now.inode, stamp_of(now)}, kSecret), kSecret));

  // Deleted and written anew at its path: where the file system hands the freed inode out again, the
  // real case.
  bool reused = false;
  for (int attempt = 0; attempt < 50 && !reused; ++attempt) {
    std::filesystem::remove(chosen);
    write_file(chosen, "another text in its place");
    reused = status_at(chosen.string()).inode == inode;
  }
  // Where it did not (ext4 here seldom does at once), the stamp check above stands for it.
  if (reused) {
    try {
      resolve(data, kSecret);
      FAIL() << "a new file in the chosen one's inode resolved";
    } catch (const BookmarkError& error) {
      EXPECT_STREQ(error.what(), replaced_error);
    }
  }
  std::filesystem::remove_all(folder);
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
