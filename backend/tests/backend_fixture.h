#pragma once
// Starts a stand-in on a free loopback port for one test, with a throw-away database.

#include "server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <thread>

namespace tavrin::backend::testing {

class BackendTest : public ::testing::Test {
 protected:
  void startServer(bool testMode, const std::string& updatesDirectory = "") {
    ServerOptions options;
    options.updatesDirectory = updatesDirectory;
    options.testMode = testMode;
    options.maxBodyBytes = 64 * 1024;
    startServer(options);
  }
  /// Starts a server with `options`, on a throw-away database unless they name one.
  void startServer(ServerOptions options) {
    if (options.dataPath.empty()) options.dataPath = ":memory:";
    server_ = std::make_unique<BackendServer>(options);
    port_ = server_->bind(0);
    thread_ = std::thread([this] { server_->listen(); });
    server_->waitUntilListening();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  }
  void SetUp() override { startServer(false); }
  void TearDown() override {
    server_->stop();
    thread_.join();
  }

  httplib::Result post(const std::string& path, const std::string& body, httplib::Headers headers = {}) {
    return client_->Post(path.c_str(), headers, body, "application/json");
  }
  httplib::Result del(const std::string& path, const std::string& body, httplib::Headers headers = {}) {
    return client_->Delete(path.c_str(), headers, body, "application/json");
  }
  static nlohmann::json json(const httplib::Result& res) { return nlohmann::json::parse(res->body); }
  static httplib::Headers device(const std::string& token) { return {{"authorization", "Device " + token}}; }

  /// Checks the common error shape and returns the error's code.
  static std::string errorCode(const httplib::Result& res) {
    EXPECT_TRUE(res->has_header("x-request-id"));
    const auto body = nlohmann::json::parse(res->body);
    const auto& error = body.at("error");
    EXPECT_TRUE(error.at("messageKey").is_string());
    EXPECT_TRUE(error.at("message").is_string());
    EXPECT_TRUE(error.at("messageParams").is_object());
    return error.at("code").get<std::string>();
  }

  /// Bootstraps a new identity and returns the session answer's data.
  nlohmann::json bootstrap(const std::string& key = "key-1", const std::string& deviceId = "device-1") {
    auto res = post("/api/v1/identity/bootstrap", nlohmann::json{{"deviceId", deviceId}}.dump(),
                    {{"idempotency-key", key}});
    EXPECT_EQ(res->status, 200);
    return json(res).at("data");
  }

  std::unique_ptr<BackendServer> server_;
  std::unique_ptr<httplib::Client> client_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace tavrin::backend::testing
