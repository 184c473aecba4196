/*
 * Checks how a reference is read into base64 text, from a path on disk or, for the `bookmark:`
 * form, through a bridge callback. The fixture gives each test a temporary directory and a fake
 * bridge that records requests and returns a settable answer. Size and file-type cases use real
 * files, while the bookmark test changes the answer or replaces the bridge to reach the failures.
 */
#include "frame/frame_commands.h"
#include "shell/invocation.h"
#include "text/base64.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tavrin::frame {
namespace {

namespace fs = std::filesystem;

class ReferenceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tavrin-reference-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes one byte and then resizes: growth fills with zeros, while size 0 cuts the byte off
  // again. Size 3 gives 5a 00 00, which is `WgAA` in base64. The temporary stream closes at the
  // end of its statement, so the byte is written out before the resize.
  std::string make_file(const std::string& name, std::uintmax_t size) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary).put('\x5a');
    fs::resize_file(path, size);
    return path.string();
  }

  // Only a CommandError is turned into text; another exception type escapes and fails the test.
  std::string error_of(const std::string& path) {
    try {
      read_reference_file(path, bridge);
    } catch (const shell::CommandError& error) {
      return error.what();
    }
    return "<no error>";
  }

  fs::path dir;
  std::vector<nlohmann::json> bridge_requests;
  nlohmann::json bridge_answer = "QUJD";
  ReferenceBridge bridge = [this](const nlohmann::json& request) {
    bridge_requests.push_back(request);
    return bridge_answer;
  };
};

TEST_F(ReferenceFileTest, ReadsAFileOfExactlyTheLimit) {
  const auto path = make_file("limit.bin", reference_file_limit);
  const auto encoded = read_reference_file(path, bridge).get<std::string>();
  const auto bytes = text::base64_decode(encoded);
  ASSERT_TRUE(bytes);
  // The limit is 25 * 1024 * 1024 bytes and is itself accepted; one byte more is refused in the
  // next test.
  EXPECT_EQ(bytes->size(), 26'214'400u);
  EXPECT_EQ(bytes->front(), '\x5a');
  EXPECT_EQ(bytes->back(), '\0');
}

TEST_F(ReferenceFileTest, RefusesWhatIsNotASmallEnoughRegularFile) {
  const std::string refused = "Reference must be a file smaller than 25 MB";
  EXPECT_EQ(error_of(make_file("over.bin", reference_file_limit + 1)), refused);
  EXPECT_EQ(error_of(dir.string()), refused);
  EXPECT_EQ(error_of("/dev/null"), refused);
  EXPECT_EQ(error_of((dir / "missing.txt").string()), "No such file or directory");
  fs::create_symlink(make_file("target.txt", 3), dir / "link.txt");
  EXPECT_EQ(read_reference_file((dir / "link.txt").string(), bridge), "WgAA");  // links are followed
  EXPECT_EQ(read_reference_file(make_file("empty.txt", 0), bridge), "");
}

TEST_F(ReferenceFileTest, BookmarksGoToTheBridge) {
  EXPECT_EQ(read_reference_file("bookmark:abc=", bridge), "QUJD");
  EXPECT_EQ(read_reference_file("bookmark:", bridge), "QUJD");  // an empty bookmark is still sent
  const std::vector<nlohmann::json> expected = {{{"bookmark", "abc="}, {"operation", "read"}},
                                                {{"bookmark", ""}, {"operation", "read"}}};
  // Compared before the failure cases, because the next bookmark read adds a third request.
  EXPECT_EQ(bridge_requests, expected);
  bridge_answer = {{"data", "QUJD"}};
  EXPECT_EQ(error_of("bookmark:x"), "Missing reference file");
  bridge = [](const nlohmann::json&) -> nlohmann::json { throw shell::CommandError("Bookmark is stale"); };
  EXPECT_EQ(error_of("bookmark:x"), "Bookmark is stale");
  EXPECT_EQ(error_of("bookmark"), "No such file or directory");  // too short to be a bookmark
}

}  // namespace
}  // namespace tavrin::frame
