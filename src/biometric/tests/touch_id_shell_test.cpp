// The Touch ID commands in the real shell under X: the page calls them through the shell's command
// transport while the platform stand-in (scripted by this test's environment) answers.

#include "frame/tests/run_with_watchdog.h"
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "frame/startup.h"
#include "platform/localauth/service.h"
#include "shell/main_thread.h"

namespace tavrin::frame {
namespace {

using nlohmann::json;

TEST(TouchIdInTheShell, PageAuthenticatesThroughTheScriptedStandIn) {
  json results;
  LaunchOptions options;
  shell::App* app = nullptr;
  options.on_main_window = [&](shell::App& a) { app = &a; };
  options.extra_commands = {{"test_touch_id_done", Runs::main_thread, [&](const CommandCall& c) {
                               results = c.any("results");
                               shell::post_to_main([&] { app->exit(0); });
                               return json(nullptr);
                             }}};
  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), options, std::chrono::seconds(60));

  EXPECT_EQ(status, 0);
  EXPECT_EQ(results["missingCancelLabel"],
            json({{"error", "invalid args `cancelLabel` for command `authenticate_biometric`: command "
                            "authenticate_biometric missing required key cancelLabel"}}));
  EXPECT_EQ(results["availability"],
            json({{"result", {{"available", true}, {"kinds", {"fingerprint"}}, {"reason", nullptr}}}}));
  EXPECT_EQ(results["authentication"], json({{"result", {{"success", true}, {"reason", nullptr}}}}));

  // One prompt only: the call without a cancel label never reached the platform.
  auto prompts = platform::localauth::Service::shared().prompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].policy, 1);
  EXPECT_EQ(prompts[0].reason, "Unlock your library");
  EXPECT_EQ(prompts[0].cancel_title, std::optional<std::string>("Use password"));
}

}  // namespace
}  // namespace tavrin::frame
