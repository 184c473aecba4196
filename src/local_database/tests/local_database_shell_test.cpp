// The web app's local database in the real shell under X. Each test starts the program once on the same
// profile; the page opens the database as the app does, reports the rows it finds, adds one and quits.

#include "frame/tests/run_with_watchdog.h"
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "frame/startup.h"
#include "shell/main_thread.h"

namespace tavrin::frame {
namespace {

using nlohmann::json;

json runPage() {
  json results;
  LaunchOptions options;
  shell::App* app = nullptr;
  options.on_main_window = [&](shell::App& a) { app = &a; };
  options.extra_commands = {{"test_local_database_done", Runs::main_thread, [&](const CommandCall& c) {
                               results = c.any("results");
                               shell::post_to_main([&] { app->exit(0); });
                               return json(nullptr);
                             }}};
  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), options, std::chrono::seconds(90));
  EXPECT_EQ(status, 0);
  return results;
}

json book(int start) {
  return {{"id", "start-" + std::to_string(start)}, {"title", "Written in the shell"}};
}

TEST(LocalDatabaseInTheShell, FirstStartCreatesTheFileAndWritesARow) {
  const json results = runPage();
  EXPECT_EQ(results["version"], json({{"user_version", 13}})) << results.dump();
  EXPECT_EQ(results["before"], json::array()) << results.dump();
  EXPECT_EQ(results["after"], json::array({book(1)})) << results.dump();
  EXPECT_EQ(results["shared"], true);
}

TEST(LocalDatabaseInTheShell, SecondStartReadsTheRowBack) {
  const json results = runPage();
  EXPECT_EQ(results["before"], json::array({book(1)})) << results.dump();
  EXPECT_EQ(results["after"], json::array({book(1), book(2)})) << results.dump();
}

}  // namespace
}  // namespace tavrin::frame
