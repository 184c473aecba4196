// The web app's local database in the real shell under X. Each test starts the program once on its
// profile and tells the page what to do; the page works through the app's own database modules and
// reports what it found.

#include "frame/tests/run_with_watchdog.h"
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "shell/main_thread.h"

namespace tavrin::frame {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

/// Runs the program once with the page in `mode`; `more` adds commands the mode calls.
json runPage(const std::string& mode, std::chrono::seconds limit = std::chrono::seconds(90),
             std::vector<CommandRow> more = {}) {
  json results;
  LaunchOptions options;
  shell::App* app = nullptr;
  options.on_main_window = [&](shell::App& a) { app = &a; };
  options.extra_commands = std::move(more);
  options.extra_commands.push_back(
      {"test_local_database_mode", Runs::main_thread, [mode](const CommandCall&) { return json(mode); }});
  options.extra_commands.push_back({"test_local_database_done", Runs::main_thread, [&](const CommandCall& c) {
                                      results = c.any("results");
                                      shell::post_to_main([&] { app->exit(0); });
                                      return json(nullptr);
                                    }});
  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), options, limit);
  EXPECT_EQ(status, 0) << "the page did not finish within " << limit.count() << " s";
  return results;
}

json book(int start) {
  return {{"id", "start-" + std::to_string(start)}, {"title", "Written in the shell"}};
}

TEST(LocalDatabaseInTheShell, FirstStartCreatesTheFileAndWritesARow) {
  const json results = runPage("rows");
  EXPECT_EQ(results["version"], json({{"user_version", 14}})) << results.dump();
  EXPECT_EQ(results["before"], json::array()) << results.dump();
  EXPECT_EQ(results["after"], json::array({book(1)})) << results.dump();
  EXPECT_EQ(results["shared"], true);
}

TEST(LocalDatabaseInTheShell, SecondStartReadsTheRowBack) {
  const json results = runPage("rows");
  EXPECT_EQ(results["before"], json::array({book(1)})) << results.dump();
  EXPECT_EQ(results["after"], json::array({book(1), book(2)})) << results.dump();
}

/// Where the write of the legacy library leaves its time for the upgrade test that follows.
fs::path writeTimeFile() { return fs::path(std::getenv("TAVRIN_DATA_DIR")) / "legacy-write-ms"; }

// An earlier release left a version-2 library of 3,000 documents of 10,000 characters (about 30 MB).
TEST(LocalDatabaseInTheShell, LegacyLibraryIsWritten) {
  const json results = runPage("legacy-write", std::chrono::seconds(300));
  EXPECT_EQ(results["documents"], 3000) << results.dump();
  std::ofstream(writeTimeFile()) << results["milliseconds"].get<long long>();
}

// The next start upgrades it as the app does. IndexedDB costs one round trip per page, so how long that
// takes follows the machine's load; it is printed against writing the same library in the same run
// (the upgrade reads the 30 MB once and writes them once; about 1x on a quiet machine). Before temporary
// data went to memory, the upgrade of such a library never finished: the bound only catches that kind
// of fault, since the two halves can meet different loads on a shared runner.
TEST(LocalDatabaseInTheShell, LegacyLibraryIsUpgradedAsFastAsItWasWritten) {
  long long written = 0;
  std::ifstream(writeTimeFile()) >> written;
  ASSERT_GT(written, 0) << "the write of the legacy library left no time";
  const json results = runPage("legacy-upgrade", std::chrono::seconds(300));
  ASSERT_FALSE(results.contains("error")) << results.dump();
  const long long upgraded = results["milliseconds"].get<long long>();
  std::printf("version-2 library of 3,000 documents: written in %lld ms, upgraded in %lld ms (ratio %.2f)\n", written,
              upgraded, static_cast<double>(upgraded) / static_cast<double>(written));
  EXPECT_LT(upgraded, 5 * written) << results.dump();
  EXPECT_EQ(results["version"], 14);
  EXPECT_EQ(results["documents"], 3000);
  EXPECT_EQ(results["blocks"], 3000);
  EXPECT_EQ(results["blockCharacters"], 30'000'000);
  EXPECT_EQ(results["trashed"], 300);
  EXPECT_EQ(results["unpurgeable"], 0);
  // Start-up was told while the upgrade ran, and told again when it ended.
  EXPECT_EQ(results["upgradingSeen"], json::array({true, false})) << results.dump();
  EXPECT_EQ(results["upgradingAfter"], false);
}

/// Puts this process (and the program it starts) in a mount namespace of its own with a small tmpfs
/// at `directory`; false when the system does not allow it.
bool mountSmallDisk(const fs::path& directory, const std::string& size) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  fs::create_directories(directory);
  return mount("tmpfs", directory.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

// The profile lives on a 48 MiB disk of its own, half of it taken by a ballast file. The page writes
// until the disk is full, the test then deletes the ballast, and the page writes again without a restart.
TEST(LocalDatabaseInTheShell, FullDiskIsReportedAndSavingResumesWhenSpaceReturns) {
  const fs::path disk = fs::path(std::getenv("TAVRIN_DATA_DIR"));
  if (!mountSmallDisk(disk, "48m")) GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
  const fs::path ballast = disk / "ballast";
  {
    std::ofstream out(ballast, std::ios::binary);
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 24; ++i) out << chunk;
  }
  bool freed = false;
  const json results = runPage("disk-full", std::chrono::seconds(240),
                               {{"test_local_database_free_space", Runs::main_thread, [&](const CommandCall&) {
                                   freed = fs::remove(ballast);
                                   return json(nullptr);
                                 }}});
  ASSERT_FALSE(results.contains("error")) << results.dump();
  EXPECT_TRUE(freed);
  EXPECT_GT(results["written"].get<int>(), 0) << results.dump();
  EXPECT_EQ(results["failure"]["code"], 13) << results.dump();
  EXPECT_EQ(results["failure"]["message"], "database or disk is full") << results.dump();
  EXPECT_EQ(results["shown"],
            "Your device's storage is full, so your writing could not be saved. Free up some space; saving resumes on "
            "its own and nothing you wrote is lost.");
  // Reads go on while the disk is full; every committed write is there.
  EXPECT_EQ(results["readWhileFull"], results["written"]) << results.dump();
  EXPECT_EQ(results["secondFailure"]["code"], 13) << results.dump();
  EXPECT_EQ(results["afterSpace"], "written") << results.dump();
  EXPECT_EQ(results["rowsAfter"], results["written"].get<int>() + 1) << results.dump();
}

}  // namespace
}  // namespace tavrin::frame
