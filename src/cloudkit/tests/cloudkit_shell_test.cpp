// cloudkit_request in the real shell under X: the main window's page reaches the emulated
// CloudKit database through the command transport, and a pop-up window is refused.

#include "frame/tests/run_with_watchdog.h"
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "frame/startup.h"
#include "shell/main_thread.h"
#include "shell/window.h"

namespace tavrin::frame {
namespace {

using nlohmann::json;

TEST(CloudKitInTheShell, MainWindowReachesCloudKitAndPopUpsAreRefused) {
  char dir[] = "/tmp/tavrin-cloudkit-shell-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("TAVRIN_CLOUDKIT_DIR", dir, 1);

  std::map<std::string, json> reports;  // window label -> what its page reported
  shell::App* app = nullptr;
  LaunchOptions options;
  options.on_main_window = [&](shell::App& a) { app = &a; };
  options.extra_commands = {{"test_cloudkit_report", Runs::main_thread, [&](const CommandCall& c) {
                               reports[c.window_label()] = c.any("results");
                               if (c.window_label() == "main") {
                                 // Scripts run by the shell count as a user gesture, so the page may open it.
                                 app->window("main")->evaluate_script("window.open('/popup.html')");
                               } else {
                                 shell::post_to_main([&] { app->exit(0); });
                               }
                               return json(nullptr);
                             }}};
  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), options, std::chrono::seconds(60));
  unsetenv("TAVRIN_CLOUDKIT_DIR");
  std::filesystem::remove_all(dir);

  EXPECT_EQ(status, 0);
  ASSERT_EQ(reports.size(), 2u);
  const auto& main = reports["main"];
  EXPECT_EQ(main["createZone"]["result"]["ok"], true) << main.dump();
  EXPECT_EQ(main["save"]["result"]["ok"], true) << main.dump();
  EXPECT_TRUE(main["save"]["result"]["value"][0]["changeTag"].is_string()) << main.dump();
  // A CloudKit failure resolves the command with the envelope; it does not reject it.
  EXPECT_EQ(main["missingOperation"],
            json::parse(R"({"result":{"ok":false,"error":{"code":"VALIDATION_FAILED","message":"Missing operation"}}})"));
  const auto popup = std::find_if(reports.begin(), reports.end(), [](const auto& r) { return r.first != "main"; });
  ASSERT_NE(popup, reports.end());
  EXPECT_EQ(popup->second["accountStatus"], json({{"error", "CloudKit is restricted to the main app window"}}));
}

}  // namespace
}  // namespace tavrin::frame
