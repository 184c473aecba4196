// The web site's update feed: the stable release description, "204 No Content" without one,
// and packages by name from the folder only.

#include "backend_fixture.h"

#include <filesystem>
#include <fstream>

namespace tavrin::backend::testing {
namespace {

namespace fs = std::filesystem;

// Serves a temporary release folder through the backend and reads it back over HTTP. Packages lie
// in a subfolder, with a text file one level above them that no request may reach. The release
// description is absent at first, and a test writes it while the server runs. Teardown stops the
// fixture's server before the folder under it is removed.
class UpdateFeed : public BackendTest {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tavrin-feed-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "packages");
    // The literal is split because E is a hex digit and would be taken into the \x7f escape. The
    // explicit length 8 keeps the zero byte and "new" after it, where a plain C string would end
    // at "ELF".
    std::ofstream(folder_ / "packages" / "tavrin-1.2.0.bin", std::ios::binary) << std::string("\x7f" "ELF\0new", 8);
    std::ofstream(folder_ / "secret.txt") << "not a package";
    startServer(false, folder_.string());
  }
  void TearDown() override {
    BackendTest::TearDown();
    fs::remove_all(folder_);
  }
  httplib::Result get(const std::string& path) { return client_->Get(path.c_str()); }

  fs::path folder_;
};

TEST_F(UpdateFeed, ReleaseDescriptionOrNoContent) {
  auto none = get("/updates/desktop/stable/latest.json");
  EXPECT_EQ(none->status, 204);
  EXPECT_TRUE(none->body.empty());

  const std::string description =
      R"({"version":"1.2.0","notes":"n","pub_date":"2026-12-01T00:00:00Z","platforms":{"linux-x86_64":{"url":"https://tavrin.holbek.com/updates/desktop/stable/packages/tavrin-1.2.0.bin","signature":"c2ln"}}})";
  // Written after the 204 above, with no restart: the next request must find the file, so its
  // absence may not be remembered.
  std::ofstream(folder_ / "latest.json") << description;
  auto latest = get("/updates/desktop/stable/latest.json");
  EXPECT_EQ(latest->status, 200);
  EXPECT_EQ(latest->get_header_value("content-type"), "application/json");
  EXPECT_EQ(latest->body, description);
  EXPECT_TRUE(latest->has_header("x-request-id"));
}

TEST_F(UpdateFeed, PackagesByNameFromTheFolderOnly) {
  auto package = get("/updates/desktop/stable/packages/tavrin-1.2.0.bin");
  EXPECT_EQ(package->status, 200);
  EXPECT_EQ(package->body, std::string("\x7f" "ELF\0new", 8));
  EXPECT_EQ(package->get_header_value("content-type"), "application/octet-stream");

  // A name that does not exist, a climb with an encoded slash, the same climb written plainly, and
  // the file asked for beside the packages folder.
  for (const char* path : {"/updates/desktop/stable/packages/missing.bin", "/updates/desktop/stable/packages/..%2Fsecret.txt",
                           "/updates/desktop/stable/packages/../secret.txt", "/updates/desktop/stable/secret.txt"}) {
    auto refused = get(path);
    EXPECT_EQ(refused->status, 404) << path;
    // Checked apart from the status, since a 404 could still carry the file's text.
    EXPECT_EQ(refused->body.find("not a package"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace tavrin::backend::testing
