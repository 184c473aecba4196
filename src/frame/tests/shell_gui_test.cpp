// Drives the real shell under X: the program's start-up runs with a fixture web build as its asset
// table and a few test-only commands through which the fixture pages report what they saw.

#include "frame/tests/run_with_watchdog.h"
#include "frame/tests/test_commands.h"
#include "frame/startup.h"
#include "shell/main_thread.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace tavrin::frame {
namespace {

using nlohmann::json;

struct Observed {
  json checks;
  std::vector<json> popups;
  json foreign;
  std::map<std::string, std::string> titles;  // window label -> title, at the end
  int recorded = 0;                           // runs of test_record (must stay 0)
  int status = -1;
};

class Harness {
 public:
  explicit Harness(std::string remote_url) : remote_url_(std::move(remote_url)) {}

  LaunchOptions options() {
    LaunchOptions options;
    options.on_main_window = [this](shell::App& app) { app_ = &app; };
    options.extra_commands = {
        testing::echo_command(),
        testing::channel_command(),
        {"test_record", Runs::main_thread, [this](const CommandCall&) { ++seen.recorded; return json(nullptr); }},
        {"test_step", Runs::main_thread, [this](const CommandCall& c) { return step(c.any("step").get<std::string>(), c); }},
    };
    return options;
  }

  Observed seen;

 private:
  json step(const std::string& name, const CommandCall& call) {
    if (name == "checks") {
      seen.checks = call.any("results");
      app_->window("main")->evaluate_script("openPopups()");
    } else if (name == "popup") {
      seen.popups.push_back({{"window", call.window_label()}, {"title", call.text("title")}});
      if (seen.popups.size() == 2) {
        app_->window("main")->evaluate_script("probeForeignPages(" + json(remote_url_).dump() + ")");
      }
    } else if (name == "foreign") {
      seen.foreign = {{"blank", call.text("blank")}, {"remote", call.text("remote")}};
      finish();
    } else {
      seen.checks = {{"page failed", {{"ok", false}, {"detail", call.any("error")}}}};
      finish();
    }
    return nullptr;
  }

  void finish() {
    // Titles follow pages asynchronously; give them a moment before reading.
    shell::post_to_main([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      for (const auto& label : app_->window_labels()) seen.titles[label] = app_->window(label)->title();
      app_->exit(0);
    });
  }

  std::string remote_url_;
  shell::App* app_ = nullptr;
};

TEST(ShellUnderX, PagesCommandsChannelsAndPopups) {
  std::atomic<int> remote_requests{0};
  httplib::Server remote;
  remote.Get("/remote.html", [&](const httplib::Request&, httplib::Response& response) {
    ++remote_requests;
    response.set_content("<!doctype html><title>Remote page</title>", "text/html");
  });
  const int port = remote.bind_to_any_port("127.0.0.1");
  std::thread server([&] { remote.listen_after_bind(); });
  const std::string remote_url = "http://127.0.0.1:" + std::to_string(port) + "/remote.html";
  // URLs for the default browser are written here instead of opened.
  const auto opened_log = std::filesystem::temp_directory_path() / ("shell-gui-opened-" + std::to_string(::getpid()));
  std::filesystem::remove(opened_log);
  setenv("TAVRIN_TEST_OPEN_URL_LOG", opened_log.c_str(), 1);

  Harness harness(remote_url);
  harness.seen.status = testing::run_with_watchdog(context::embeddedAssetTable(), harness.options(), std::chrono::seconds(90));
  remote.stop();
  server.join();
  unsetenv("TAVRIN_TEST_OPEN_URL_LOG");
  std::ifstream log(opened_log);
  const std::string opened((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  std::filesystem::remove(opened_log);

  const auto& seen = harness.seen;
  EXPECT_EQ(seen.status, 0);
  ASSERT_TRUE(seen.checks.is_object()) << seen.checks.dump();
  EXPECT_GE(seen.checks.size(), 19u);
  for (const auto& [name, result] : seen.checks.items()) {
    EXPECT_TRUE(result.value("ok", false)) << name << ": " << result.dump();
  }

  ASSERT_EQ(seen.popups.size(), 2u);
  std::map<std::string, std::string> popup_pages;
  for (const auto& popup : seen.popups) popup_pages[popup["window"]] = popup["title"];
  EXPECT_EQ(popup_pages, (std::map<std::string, std::string>{{"oauth-1", "Popup One"}, {"oauth-2", "Popup Two"}}));
  EXPECT_EQ(seen.titles.at("main"), "Tavrin");
  EXPECT_EQ(seen.titles.at("oauth-1"), "Popup One");
  EXPECT_EQ(seen.titles.at("oauth-2"), "Popup Two");
  EXPECT_EQ(seen.titles.at("oauth-3"), "about:blank");  // no page title: keeps the requested URL

  EXPECT_EQ(seen.foreign.value("blank", ""), "400 Command test_record not allowed from this page");
  // The blank pop-up pointed at an outside page closed without asking for it; the browser got it.
  EXPECT_EQ(seen.foreign.value("remote", ""), "closed");
  EXPECT_FALSE(seen.titles.contains("oauth-4"));
  EXPECT_EQ(remote_requests.load(), 0);
  EXPECT_EQ(opened, remote_url + "\n");
  EXPECT_EQ(seen.recorded, 0);
}

}  // namespace
}  // namespace tavrin::frame
