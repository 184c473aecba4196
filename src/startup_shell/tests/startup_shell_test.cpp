// The product's web build in the real shell under X, against the backend stand-in over HTTPS on loopback: a device
// that finished onboarding and holds a session about to expire passes the application's start-up sequence
// (translations, settings, the local database in the shell's website data, the device session renewed through the
// stand-in) and lands in the navigation shell on the library. The session comes from the stand-in's bootstrap and is
// stored through the credential command before the program starts; the shell trusts the stand-in's certificate
// through the loopback certificate setting. A script given to the main window through the test-build seam reports
// what the page shows; a screenshot of the window is kept in the build folder.

#include "frame/startup.h"
#include "frame/tests/run_with_watchdog.h"
#include "keychain/keychain.h"
#include "secure_credential/secure_credential.h"
#include "server.h"
#include "shell/main_thread.h"
#include "tokens.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace tavrin::frame {
namespace {

using nlohmann::json;

// The stand-in in test mode on the port the test's web build addresses, serving HTTPS with a certificate made for
// this run; the test's own calls check the certificate against the run's CA.
class LoopbackBackend {
 public:
  LoopbackBackend() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-startup-shell.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for the certificate");
    folder_ = pattern;
    const std::string command = std::string("bash '") + TAVRIN_MAKE_CERTIFICATE + "' '" + pattern + "' localhost 127.0.0.1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the loopback certificate");
    backend::ServerOptions options;
    options.dataPath = ":memory:";
    options.testMode = true;
    options.tlsCertFile = certificate().string();
    options.tlsKeyFile = (folder_ / "server.key").string();
    server_ = std::make_unique<backend::BackendServer>(options);
    try {
      server_->bind(TAVRIN_STARTUP_SHELL_PORT);
    } catch (const std::runtime_error& error) {
      throw std::runtime_error(std::string(error.what()) + " (choose another port: cmake -DTAVRIN_STARTUP_SHELL_PORT=N)");
    }
    thread_ = std::thread([this] { server_->listen(); });
    server_->waitUntilListening();
    client_ = std::make_unique<httplib::SSLClient>("127.0.0.1", TAVRIN_STARTUP_SHELL_PORT);
    client_->set_ca_cert_path((folder_ / "ca.pem").c_str());
    client_->enable_server_certificate_verification(true);
  }
  LoopbackBackend(const LoopbackBackend&) = delete;
  LoopbackBackend& operator=(const LoopbackBackend&) = delete;
  ~LoopbackBackend() {
    server_->stop();
    thread_.join();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  /// The certificate the stand-in presents.
  std::filesystem::path certificate() const { return folder_ / "server.pem"; }

  /// Sends a JSON request and gives the answer's status and body; the body is null when it is not JSON.
  std::pair<int, json> call(const std::string& method, const std::string& path, const json& body = nullptr,
                            const std::string& accessToken = "") {
    httplib::Headers headers;
    if (!accessToken.empty()) headers.emplace("authorization", "Device " + accessToken);
    auto answer = method == "GET" ? client_->Get(path.c_str(), headers)
                                  : client_->Post(path.c_str(), headers, body.dump(), "application/json");
    if (!answer) throw std::runtime_error(method + " " + path + " failed: " + httplib::to_string(answer.error()));
    return {answer->status, json::parse(answer->body, nullptr, false)};
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<backend::BackendServer> server_;
  std::thread thread_;
  std::unique_ptr<httplib::SSLClient> client_;
};

// The keyring's session credential as the page stores it (the credential namespace, then the key); the test puts
// the keyring's earlier value back when it ends.
class SessionCredential {
 public:
  static constexpr const char* kKey = "tavrin.credentials.identity.session";

  SessionCredential() : earlier_(read()) {}
  SessionCredential(const SessionCredential&) = delete;
  SessionCredential& operator=(const SessionCredential&) = delete;
  ~SessionCredential() {
    if (earlier_) secure_credential::secure_credential("main", "set", kKey, earlier_, keychain::system_keychain());
    else secure_credential::secure_credential("main", "delete", kKey, std::nullopt, keychain::system_keychain());
  }

  static std::optional<std::string> read() {
    const json answer = secure_credential::secure_credential("main", "get", kKey, std::nullopt, keychain::system_keychain());
    return answer["value"].is_string() ? std::optional(answer["value"].get<std::string>()) : std::nullopt;
  }
  static void write(const std::string& value) {
    secure_credential::secure_credential("main", "set", kKey, value, keychain::system_keychain());
  }

 private:
  std::optional<std::string> earlier_;
};

// A stored device session, as the page keeps it, made from a bootstrap answer of the stand-in: its access token
// expires in 30 s, within the minute before expiry in which the page renews a session instead of using it.
json session_about_to_expire(const json& bootstrapData) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  nlohmann::ordered_json stored;
  stored["identity"] = bootstrapData.at("identity");
  for (const auto& [field, value] : bootstrapData.at("session").items()) stored[field] = value;
  stored["expiresAt"] = backend::isoTime(now.count() + 30'000);
  stored["generation"] = "startup-shell-generation";
  return stored;
}

// Raises the program's own window (other GUI tests may share the display) and saves it as a PNG.
bool save_window_screenshot(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  const std::string window = "$(xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " | head -n 1)";
  const std::string command = "w=" + window + " && [ -n \"$w\" ] && xdotool windowraise \"$w\" && sleep 0.3 && import -window \"$w\" '" +
                              file.string() + "'";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
}

TEST(StartupInTheShell, AnOnboardedDeviceRenewsItsSessionAndLandsInTheNavigationShell) {
  LoopbackBackend stand_in;
  setenv("TAVRIN_LOOPBACK_CERT", stand_in.certificate().c_str(), 1);
  const auto [bootstrapped, bootstrap] =
      stand_in.call("POST", "/api/v1/identity/bootstrap", {{"deviceId", "startup-shell-device"}});
  ASSERT_EQ(bootstrapped, 200) << bootstrap.dump();
  const json seeded = session_about_to_expire(bootstrap.at("data"));
  // The stand-in refuses the old token as well, so nothing gets past start-up without the renewal.
  ASSERT_EQ(stand_in.call("POST", "/test/v1/sessions/expire", {{"accessToken", seeded["accessToken"]}}).first, 200);
  SessionCredential credential;
  SessionCredential::write(seeded.dump());

  const std::filesystem::path screenshot = std::filesystem::path(TAVRIN_STARTUP_SHELL_OUTPUT) / "startup-shell.png";
  json seen;
  bool saved = false;
  shell::App* app = nullptr;
  LaunchOptions options;
  options.on_main_window = [&](shell::App& a) { app = &a; };
  options.extra_commands = {{"test_startup_shell_seen", Runs::async, [&](const CommandCall& call) {
                               for (const char* key : {"outcome", "retries", "firstFailure", "path", "sidebarWidth", "sidebarHeight",
                                                       "viewportHeight", "currentDestination", "routeNotFound", "failure",
                                                       "onboardingReturnTo", "text"}) {
                                 seen[key] = call.any(key);
                               }
                               // Off the main thread: the window keeps painting while it is captured.
                               saved = save_window_screenshot(screenshot);
                               shell::post_to_main([&] { app->exit(0); });
                               return json(nullptr);
                             }}};

  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), options, std::chrono::seconds(100));

  EXPECT_EQ(status, 0);
  ASSERT_TRUE(seen.is_object()) << "the page reported nothing";
  EXPECT_EQ(seen.value("outcome", ""), "navigation shell") << seen.dump(2);
  EXPECT_EQ(seen.value("path", ""), "/library");
  EXPECT_EQ(seen["failure"], nullptr);
  // At most one retry through the failure notice, and only for a set-up step running past its limit.
  EXPECT_LE(seen.value("retries", 9), 1);
  if (seen.value("retries", 0) == 1) {
    EXPECT_NE(seen.value("firstFailure", "").find("timed out"), std::string::npos) << seen["firstFailure"];
    std::cerr << "start-up needed the notice's retry after: " << seen["firstFailure"] << '\n';
  }
  // The main window is 1180 px wide: the desktop layout with the sidebar (rail 216 px clamped to 224), Library chosen.
  EXPECT_EQ(seen.value("sidebarWidth", 0), 224);
  EXPECT_EQ(seen["currentDestination"], "Library");
  EXPECT_GT(seen.value("viewportHeight", 0), 600);
  EXPECT_EQ(seen["sidebarHeight"], seen["viewportHeight"]) << "the shell does not fill the window's height";
  // The library's home screen is not built yet; the shell frames the route's not-found screen.
  EXPECT_TRUE(seen.value("routeNotFound", false));
  EXPECT_EQ(seen["onboardingReturnTo"], nullptr);
  EXPECT_TRUE(saved) << "no screenshot at " << screenshot;

  // The device session step renewed the session through the stand-in once, and the page stored the new session of
  // the same identity, whose token the stand-in accepts. The version policy came from the stand-in too.
  const auto [listed, calls] = stand_in.call("GET", "/test/v1/calls");
  ASSERT_EQ(listed, 200);
  const json& counts = calls.at("data");
  EXPECT_EQ(counts.value("/api/v1/sessions/refresh", 0), 1) << counts.dump();
  EXPECT_EQ(counts.value("/api/v1/identity/bootstrap", 0), 1) << "only the test's own bootstrap: " << counts.dump();
  EXPECT_GE(counts.value("/app-version.json", 0), 1) << counts.dump();
  const auto stored_text = SessionCredential::read();
  ASSERT_TRUE(stored_text.has_value()) << "the page dropped the session";
  json stored = json::parse(*stored_text);
  EXPECT_NE(stored.value("accessToken", ""), seeded["accessToken"]);
  EXPECT_NE(stored.value("refreshToken", ""), seeded["refreshToken"]);
  EXPECT_EQ(stored["identity"]["id"], seeded["identity"]["id"]);
  EXPECT_EQ(stored["generation"], seeded["generation"]) << "a refresh of the same identity keeps its generation";
  auto [accepted, whoami] = stand_in.call("GET", "/test/v1/whoami", nullptr, stored.value("accessToken", ""));
  EXPECT_EQ(accepted, 200) << whoami.dump();
  EXPECT_EQ(whoami["data"]["id"], seeded["identity"]["id"]);
}

// A loopback certificate setting naming a file that cannot be read stops the start with the file's name, instead of
// a program that silently cannot reach its backend.
TEST(StartupInTheShellDeathTest, AnUnreadableLoopbackCertificateStopsTheStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto profile = std::filesystem::path(TAVRIN_STARTUP_SHELL_OUTPUT) / "unreadable-certificate-profile";
  // The settings change in the child only; the other test keeps the run's profile.
  EXPECT_EXIT(
      {
        setenv("TAVRIN_DATA_DIR", profile.c_str(), 1);
        setenv("TAVRIN_LOOPBACK_CERT", "/nonexistent/loopback.pem", 1);
        run(context::embeddedAssetTable());
      },
      ::testing::ExitedWithCode(101), "cannot read the loopback certificate /nonexistent/loopback.pem");
  std::filesystem::remove_all(profile);
}

}  // namespace
}  // namespace tavrin::frame
