// The product's web build in the real shell under X, against the backend stand-in over HTTPS on loopback: a device
// that finished onboarding and holds a session about to expire passes the application's start-up sequence
// (translations, settings, the local database in the shell's website data, the device session renewed through the
// stand-in) and lands in the navigation shell on the library. The session comes from the stand-in's bootstrap and is
// stored through the credential command before the program starts; the shell trusts the stand-in's certificate
// through the loopback certificate setting. A script given to the main window through the test-build seam reports
// what the page shows; a screenshot of the window is kept in the build folder.

#include "frame/startup.h"
#include "frame/tests/run_with_watchdog.h"
#include "shell/main_thread.h"
#include "shell_harness.h"
#include "tokens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace tavrin::frame {
namespace {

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
                                                       "viewportHeight", "currentDestination", "routeNotFound", "homeShown", "failure",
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
  // The shell frames the library's home with its bookshelf.
  EXPECT_FALSE(seen.value("routeNotFound", true));
  EXPECT_TRUE(seen.value("homeShown", false)) << seen.dump(2);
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
