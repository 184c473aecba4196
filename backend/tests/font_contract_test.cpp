// Font files served by digest, whole or in parts of 2,500,000 bytes.

#include "server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace tavrin::backend::testing {
namespace {

// Writes two generated fonts and a text file to a temporary directory, starts a server on it and
// fetches them by the SHA-256 digest of their bytes plus the extension. Tests compute the digests
// from the same strings they wrote, so names and contents cannot drift apart. The fixture runs the
// server itself: bind, listen on a thread, wait, and at the end stop, join and delete the files.
std::string hexDigest(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Two hex digits for each of the 32 digest bytes plus the terminating zero, 65 characters in
  // all.
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

class FontRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's directories.
    dir_ = std::filesystem::temp_directory_path() / ("tavrin-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // Two full parts of 2,500,000 bytes and one byte more, so part 2 holds a single byte and part
    // 3 is the first past the end.
    large_.resize(5'000'001);
    // The pattern repeats every 251 bytes, which does not divide the part size, so swapped or
    // repeated parts would not join up to the original.
    for (std::size_t i = 0; i < large_.size(); ++i) large_[i] = static_cast<char>(i * 31 % 251);
    write("Large.ttf", large_);
    write("Small.otf", small_);
    write("notes.txt", "not a font");
    ServerOptions options;
    options.dataPath = ":memory:";
    options.fontsDir = dir_.string();
    server_ = std::make_unique<BackendServer>(options);
    const int port = server_->bind(0);
    thread_ = std::thread([this] { server_->listen(); });
    server_->waitUntilListening();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port);
  }
  void TearDown() override {
    // stop() comes first because join() waits for listen() to return.
    server_->stop();
    thread_.join();
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  std::filesystem::path dir_;
  std::string large_;
  std::string small_ = "small font bytes";
  std::unique_ptr<BackendServer> server_;
  std::unique_ptr<httplib::Client> client_;
  std::thread thread_;
};

TEST_F(FontRoutesTest, ServesAFileByItsDigestInParts) {
  const std::string path = "/api/v1/fonts/" + hexDigest(large_) + ".ttf";
  std::string joined;
  for (int part = 0; part < 3; ++part) {
    auto res = client_->Get(path + "?part=" + std::to_string(part));
    ASSERT_EQ(res->status, 200) << part;
    EXPECT_EQ(res->get_header_value("content-type"), "font/ttf");
    joined += res->body;
  }
  EXPECT_EQ(joined, large_);
  EXPECT_EQ(client_->Get(path + "?part=0")->body.size(), 2'500'000u);

  auto whole = client_->Get("/api/v1/fonts/" + hexDigest(small_) + ".otf");
  ASSERT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, small_);
  EXPECT_EQ(whole->get_header_value("content-type"), "font/otf");
}

TEST_F(FontRoutesTest, RefusesUnknownFilesPartsAndBadQueries) {
  const std::string large = "/api/v1/fonts/" + hexDigest(large_) + ".ttf";
  struct Case { std::string path; int status; };
  // The .txt row uses the true digest of notes.txt, so its 404 comes from the kind of file and not
  // from an unknown digest.
  for (const Case& c : std::vector<Case>{
           {large + "?part=3", 404},                                             // past the end
           {"/api/v1/fonts/" + hexDigest(large_) + ".otf", 404},                 // wrong extension
           {"/api/v1/fonts/" + hexDigest("not a font") + ".txt", 404},           // not a font file
           {"/api/v1/fonts/" + std::string(64, '0') + ".ttf", 404},              // unknown digest
           {large + "?part=-1", 400},
           {large + "?part=x", 400},
       }) {
    auto res = client_->Get(c.path);
    EXPECT_EQ(res->status, c.status) << c.path;
    EXPECT_TRUE(res->has_header("x-request-id")) << c.path;
  }
}

}  // namespace
}  // namespace tavrin::backend::testing
