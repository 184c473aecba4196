/*
 * Checks that FileScope allows only the picked file and what lies inside the picked folder, using
 * real files in a temporary directory. SetUp builds the tree and grants the two picks anew for
 * each test, and TearDown removes it.
 */
#include "shell/file_scope.h"
#include "shell/invocation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrin::shell {
namespace {

namespace fs = std::filesystem;

class FileScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's tree.
    root = fs::temp_directory_path() / ("tavrin-scope-" + std::to_string(::getpid()));
    fs::create_directories(root / "picked-dir" / "inner");
    fs::create_directories(root / "other");
    std::ofstream(root / "picked.txt") << "picked";
    std::ofstream(root / "secret.txt") << "secret";
    std::ofstream(root / "picked-dir" / "inner" / "a.txt") << "a";
    fs::create_symlink(root / "secret.txt", root / "picked-dir" / "link.txt");
    scope.allow_file(root / "picked.txt");
    scope.allow_directory(root / "picked-dir");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string error_of(const std::function<void()>& action) {
    try {
      action();
    } catch (const CommandError& error) {
      return error.what();
    }
    return "<no error>";
  }

  fs::path root;
  FileScope scope;
};

TEST_F(FileScopeTest, AllowsOnlyWhatWasPicked) {
  // A path need not exist to be allowed, as new-file.md shows. The sibling shares the picked
  // folder's text prefix, so comparing plain strings would wrongly let it in.
  const std::pair<fs::path, bool> cases[] = {
      {root / "picked.txt", true},
      {root / "picked-dir" / "inner" / "a.txt", true},
      {root / "picked-dir" / "new-file.md", true},
      {root / "secret.txt", false},
      {root / "picked-dir" / ".." / "secret.txt", false},
      {root / "picked-dir" / "link.txt", false},  // a link that leads out of the picked folder
      {root / "picked-dir-sibling", false},
      {"picked.txt", false},  // relative paths name nothing the user picked
      {"", false},
  };
  for (const auto& [path, allowed] : cases) EXPECT_EQ(scope.allows(path), allowed) << path;
}

TEST_F(FileScopeTest, RefusedPathsNameThePathAndTouchNothing) {
  const auto secret = (root / "secret.txt").string();
  EXPECT_EQ(error_of([&] { scope.read_file(secret); }), "forbidden path: " + secret);
  EXPECT_EQ(error_of([&] { scope.write_file(secret, "changed"); }), "forbidden path: " + secret);
  // Read directly, since the scope refuses this path, to show that the refused write left the
  // content alone.
  std::ifstream in(secret);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "secret");
}

TEST_F(FileScopeTest, ReadsAndWritesPickedFiles) {
  const auto path = (root / "picked-dir" / "out.bin").string();
  // The length 8 is given because the leading zero byte would otherwise make the string empty.
  const std::string bytes("\x00\x01\xff text", 8);
  scope.write_file(path, bytes);
  EXPECT_EQ(scope.read_file(path), bytes);
  EXPECT_NE(error_of([&] { scope.read_file((root / "picked-dir" / "missing").string()); }), "<no error>");
}

}  // namespace
}  // namespace tavrin::shell
