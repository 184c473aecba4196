// Both commands through the real bridge module, its bookmarks sealed with the test profile's
// secret in the session's keyring.
#include "reference_files/reference_files.h"

#include "TavrinCloudKit/tavrin_cloudkit.h"
#include "bookmark/bookmark.h"
#include "shell/invocation.h"
#include "text/base64.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace tavrin::reference_files {
namespace {

namespace fs = std::filesystem;

const std::string kRefused = "Reference must be a file smaller than 25 MB";
const std::string kTooLarge = "Reference file exceeds 25 MB";
const std::string kNotChosen = "Reference file was not chosen in the file dialog";

class ReferenceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tavrin-reference-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A file of `size` bytes starting with "Z", sparse past that; the writer chose it.
  std::string chosen_file(const std::string& name, std::uintmax_t size) {
    const auto path = (dir / name).string();
    std::ofstream(path, std::ios::binary).put('Z');
    fs::resize_file(path, size);
    chosen.insert(path);
    return path;
  }

  std::string result_of(const std::function<nlohmann::json()>& command) {
    try {
      return command().get<std::string>();
    } catch (const std::exception& error) {
      return std::string("error: ") + error.what();
    }
  }
  std::string bookmark(const std::string& path, const std::string& window = "main") {
    return result_of([&] { return reference_file_bookmark(caller(window), path, bridge); });
  }
  std::string read(const std::string& location, const std::string& window = "main") {
    return result_of([&] { return read_reference_file(caller(window), location, bridge); });
  }
  Caller caller(const std::string& window) {
    return {window, [this](const std::string& path) { return chosen.contains(path); }};
  }

  fs::path dir;
  std::set<std::string> chosen;
  ReferenceBridge bridge = [](const nlohmann::json& request) { return request_native(request); };
};

std::string encoded_size(std::uintmax_t size) {
  std::string bytes(size, '\0');
  if (size > 0) bytes[0] = 'Z';
  return text::base64_encode(bytes);
}

TEST_F(ReferenceFiles, ReadsChosenFilesByPathAndByBookmark) {
  const auto limit = chosen_file("limit.bin", kReferenceFileLimit);
  const auto over = chosen_file("over.bin", kReferenceFileLimit + 1);
  const auto empty = chosen_file("empty.txt", 0);
  const auto text = chosen_file("a bookmark:b.txt", 3);  // "bookmark:" later in a path is a path
  const auto folder = (dir / "folder").string();
  fs::create_directory(folder);
  chosen.insert(folder);
  const auto gone = chosen_file("gone.txt", 1);
  const auto gone_bookmark = bookmark(gone);
  fs::remove(gone);

  const struct {
    std::string location;
    std::string expected;
  } cases[] = {
      {limit, encoded_size(kReferenceFileLimit)},
      {bookmark(limit), encoded_size(kReferenceFileLimit)},
      {over, "error: " + kRefused},
      {bookmark(over), "error: " + kTooLarge},
      {folder, "error: " + kRefused},
      {bookmark(folder), "error: " + kTooLarge},
      {empty, ""},
      {bookmark(empty), ""},
      {text, "WgAA"},
      {bookmark(text), "WgAA"},
      {gone, "error: No such file or directory"},
      {gone_bookmark, "error: No such file or directory"},
      {"bookmark:", "error: Missing bookmark"},
      {"bookmark:not Base64!", "error: Invalid bookmark"},
      {"bookmark:QUJD", "error: Invalid bookmark"},
      {(dir / "never.txt").string(), "error: " + kNotChosen},
      {"relative.txt", "error: " + kNotChosen},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.location.starts_with("error:"), false) << c.location;
    EXPECT_EQ(read(c.location), c.expected) << c.location.substr(0, 120);
  }
}

TEST_F(ReferenceFiles, BookmarksOnlyChosenFilesAndOnlyForTheMainWindow) {
  const auto path = chosen_file("notes.txt", 2);
  std::ofstream((dir / "never.txt").string()) << "secret";
  EXPECT_EQ(bookmark((dir / "never.txt").string()), "error: " + kNotChosen);
  EXPECT_EQ(bookmark("/etc/passwd"), "error: " + kNotChosen);
  EXPECT_EQ(bookmark(""), "error: Missing path");
  const auto location = bookmark(path);
  ASSERT_TRUE(location.starts_with("bookmark:")) << location;
  EXPECT_EQ(read(location), "WgA=");
  const std::string window_error = "error: Reference files are restricted to the main app window";
  EXPECT_EQ(bookmark(path, "popup"), window_error);
  EXPECT_EQ(read(location, "popup"), window_error);
  EXPECT_EQ(read(path, "settings"), window_error);
}

TEST_F(ReferenceFiles, ABookmarkNamesOneFileOfOneProfile) {
  const auto path = chosen_file("chapter.txt", 4);
  const auto moved_from = chosen_file("moved.txt", 4);
  const auto location = bookmark(path);
  const auto moved = bookmark(moved_from);

  // Altered, forged for another file, or made under another profile's secret: none opens.
  auto data = *text::base64_decode(location.substr(9));
  auto altered = data;
  altered[20] ^= 1;
  EXPECT_EQ(read("bookmark:" + text::base64_encode(altered)), "error: Invalid bookmark");
  std::ofstream((dir / "private.txt").string()) << "private";
  const auto forged = platform::bookmark::encode({(dir / "private.txt").string(), 0, 0, {}}, std::string(32, '\0'));
  EXPECT_EQ(read("bookmark:" + text::base64_encode(forged)), "error: Invalid bookmark");
  const char* own_profile = std::getenv("TAVRIN_DATA_DIR");
  ASSERT_NE(own_profile, nullptr);
  const std::string profile = own_profile;
  ::setenv("TAVRIN_DATA_DIR", (profile + "-other").c_str(), 1);
  EXPECT_EQ(read(location), "error: Invalid bookmark");
  ::setenv("TAVRIN_DATA_DIR", profile.c_str(), 1);
  EXPECT_EQ(read(location), "WgAAAA==");  // the profile's secret is kept, as after a restart

  // A file that changed is the same file; one put in its place is not; a moved one is not found.
  std::ofstream(path, std::ios::app) << "more";
  EXPECT_EQ(read(location), text::base64_encode(std::string("Z\0\0\0more", 8)));
  std::ofstream((dir / "replacement.txt").string()) << "other";
  fs::rename(dir / "replacement.txt", path);
  EXPECT_EQ(read(location), "error: Reference file was replaced since it was chosen");
  fs::rename(moved_from, dir / "elsewhere.txt");
  EXPECT_EQ(read(moved), "error: No such file or directory");
}

char* reply_copy(const char* text) {
  char* out = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  std::strcpy(out, text);
  return out;
}

TEST(ReferenceBridge, RequestsAndRepliesKeepTheirContract) {
  const std::pair<std::string, std::string> bridge_cases[] = {
      {"{}", R"({"ok":false,"error":"Missing operation"})"},
      {"[1]", R"({"ok":false,"error":"Missing operation"})"},
      {R"({"operation":""})", R"({"ok":false,"error":"Missing operation"})"},
      {R"({"operation":"delete"})", R"({"ok":false,"error":"Unsupported reference operation"})"},
      {R"({"operation":"bookmark","path":7})", R"({"ok":false,"error":"Missing path"})"},
      {R"({"operation":"read","bookmark":""})", R"({"ok":false,"error":"Missing bookmark"})"},
      {R"({"operation":"read","bookmark":"QUJD\n"})", R"({"ok":false,"error":"Invalid bookmark"})"},
  };
  for (const auto& [request, expected] : bridge_cases) {
    char* reply = tavrin_reference_request(request.c_str());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(std::string(reply), expected) << request;
    tavrin_cloudkit_free(reply);
  }
  char* unparsed = tavrin_reference_request("{oops");
  const auto reply = nlohmann::json::parse(unparsed);
  tavrin_cloudkit_free(unparsed);
  EXPECT_EQ(reply["ok"], false);
  EXPECT_FALSE(reply["error"].get<std::string>().empty());

  // The shell's reading of replies.
  static const char* answer = nullptr;
  const native_bridge::StringFunction scripted{
      [](const char*) { return answer ? reply_copy(answer) : nullptr; }, [](char* r) { std::free(r); }, "No reference response"};
  const std::pair<const char*, std::string> shell_cases[] = {
      {nullptr, "error: No reference response"},
      {R"({"ok":false})", "error: Reference unavailable"},
      {R"({"ok":false,"error":3})", "error: Reference unavailable"},
      {R"({"ok":1,"data":"x"})", "error: Reference unavailable"},
      {R"({"ok":false,"error":"Bookmark is stale"})", "error: Bookmark is stale"},
      {R"({"ok":true,"data":"QUJD"})", "QUJD"},
      {R"({"ok":true})", "null"},
  };
  for (const auto& [scripted_reply, expected] : shell_cases) {
    answer = scripted_reply;
    std::string got;
    try {
      got = request_native({{"operation", "read"}}, scripted).dump();
      if (got.starts_with('"')) got = got.substr(1, got.size() - 2);
    } catch (const std::exception& error) {
      got = std::string("error: ") + error.what();
    }
    EXPECT_EQ(got, expected) << (scripted_reply ? scripted_reply : "NULL");
  }
  // A reply without a string "data" is no answer.
  const Caller main{"main", [](const std::string&) { return true; }};
  const ReferenceBridge no_data = [](const nlohmann::json&) { return nlohmann::json(nullptr); };
  EXPECT_THROW(
      try { reference_file_bookmark(main, "/a", no_data); } catch (const shell::CommandError& e) {
        EXPECT_STREQ(e.what(), "Missing bookmark");
        throw;
      },
      shell::CommandError);
  EXPECT_THROW(
      try { read_reference_file(main, "bookmark:QUJD", no_data); } catch (const shell::CommandError& e) {
        EXPECT_STREQ(e.what(), "Missing reference file");
        throw;
      },
      shell::CommandError);
}

}  // namespace
}  // namespace tavrin::reference_files
