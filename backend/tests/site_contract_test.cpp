// The web site's version policy "app-version.json", as the version gate reads it.

#include "server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace tavrin::backend::testing {
namespace {

// Runs a real server on a loopback port for one policy text and asks it over HTTP, so the tests
// judge the headers and bytes a client gets. The port is bound before the listening thread starts,
// and the client is made once the server listens. Teardown stops the server first, since the join
// waits for listen() to return. The last test needs no server and calls the policy file reader
// directly.
class SiteRoutes {
 public:
  explicit SiteRoutes(std::string policy) {
    ServerOptions options;
    options.dataPath = ":memory:";
    options.appVersionPolicy = std::move(policy);
    server_ = std::make_unique<BackendServer>(options);
    const int port = server_->bind(0);
    thread_ = std::thread([this] { server_->listen(); });
    server_->waitUntilListening();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port);
  }
  ~SiteRoutes() {
    server_->stop();
    thread_.join();
  }
  httplib::Result get(const std::string& path) { return client_->Get(path, {{"accept", "application/json"}}); }

 private:
  std::unique_ptr<BackendServer> server_;
  std::unique_ptr<httplib::Client> client_;
  std::thread thread_;
};

TEST(SiteContract, ServesTheBuiltInPolicyUncached) {
  SiteRoutes site("");
  auto res = site.get("/app-version.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("content-type"), "application/json");
  EXPECT_EQ(res->get_header_value("cache-control"), "no-store");
  EXPECT_FALSE(res->get_header_value("x-request-id").empty());
  const auto policy = nlohmann::json::parse(res->body);
  for (const char* platform : {"macos", "ios", "android"}) {
    SCOPED_TRACE(platform);
    EXPECT_EQ(policy.at(platform).at("minimumVersion"), "0.1.0");
    // rfind with start 0 can match at the front only: an https address gives 0, anything else
    // npos.
    EXPECT_EQ(policy.at(platform).at("storeUrl").get<std::string>().rfind("https://", 0), 0u);
  }
  // Only GET is served; the path is exact.
  EXPECT_EQ(site.get("/app-version.json/")->status, 404);
}

TEST(SiteContract, ServesAConfiguredPolicyAsWritten) {
  // Only macos is named, so ios and android entries merged in from the built-in policy would make
  // the body differ from this text.
  const std::string text = R"({"macos":{"minimumVersion":"1.2.0","recommendedVersion":"1.3.0","storeUrl":"https://tavrin.app/download"}})";
  SiteRoutes site(text);
  auto res = site.get("/app-version.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, text);
}

TEST(SiteContract, RefusesAPolicyFileThatIsNotAJsonObject) {
  const auto path = std::filesystem::temp_directory_path() / ("tavrin-policy-" + std::to_string(::getpid()) + ".json");
  // In turn: valid JSON of the wrong kind, an object cut off after its key, and an empty file.
  for (const char* body : {"[1, 2]", "{\"macos\":", ""}) {
    // The temporary stream closes at the end of the statement, so the body is on disk before it is
    // read; each opening also empties the file of the previous body.
    std::ofstream(path, std::ios::binary) << body;
    EXPECT_THROW(readAppVersionPolicy(path.string()), std::runtime_error) << body;
  }
  std::ofstream(path, std::ios::binary) << R"({"macos":{}})";
  EXPECT_EQ(readAppVersionPolicy(path.string()), R"({"macos":{}})");
  std::filesystem::remove(path);
  // With the file gone, the reader throws as it does for bad content, not answering with an empty
  // policy.
  EXPECT_THROW(readAppVersionPolicy(path.string()), std::runtime_error);
}

}  // namespace
}  // namespace tavrin::backend::testing
