// The product's web build in the real shell under X: an onboarded device passes the application's start-up
// sequence (translations, settings, the local database in the shell's website data, the device session through the
// credential store) and lands in the navigation shell on the library. A script given to the main window through the
// test-build seam stores the device's onboarding state first and reports what the page shows; a screenshot of the
// window is kept in the build folder.

#include "frame/tests/run_with_watchdog.h"
#include "frame/startup.h"
#include "shell/main_thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace tavrin::frame {
namespace {

using nlohmann::json;

// Raises the program's own window (other GUI tests may share the display) and saves it as a PNG.
bool save_window_screenshot(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  const std::string window = "$(xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " | head -n 1)";
  const std::string command = "w=" + window + " && [ -n \"$w\" ] && xdotool windowraise \"$w\" && sleep 0.3 && import -window \"$w\" '" +
                              file.string() + "'";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
}

TEST(StartupInTheShell, AnOnboardedDeviceLandsInTheNavigationShell) {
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
}

}  // namespace
}  // namespace tavrin::frame
