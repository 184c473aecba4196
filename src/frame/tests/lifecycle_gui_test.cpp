// The shell's lifecycle in the real program under X: channels across a reload, assets while long
// commands run, the flush before quitting, where pop-up requests go, full screen and focus. Each
// case runs the program once with the fixture build in lifecycle-web/ and a few test commands
// through which the page reports; ctest runs each case in a process of its own.

#include "frame/main_window.h"
#include "frame/startup.h"
#include "frame/tests/run_with_watchdog.h"
#include "frame/tests/test_commands.h"
#include "personal_ai/stream.h"
#include "personal_ai/tests/fake_provider.h"
#include "shell/main_thread.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace tavrin::frame {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

unsigned worker_count() { return std::max(2u, std::thread::hardware_concurrency()); }

// One run of the program: the scenario the page plays, the test commands, and what was seen.
class Harness {
 public:
  explicit Harness(json scenario) : scenario_(std::move(scenario)) {}
  virtual ~Harness() { release_holds(); }

  LaunchOptions options() {
    LaunchOptions options;
    options.on_main_window = [this](shell::App& app) { app_ = &app; };
    options.extra_commands = {
        {"test_scenario", Runs::main_thread, [this](const CommandCall&) { ++scenario_calls; return scenario_; }},
        {"test_step", Runs::main_thread,
         [this](const CommandCall& c) {
           const auto name = c.text("step");
           steps[name] = c.args();
           if (name == "failed") app_->exit(2);
           else on_step(name, steps[name]);
           return json(nullptr);
         }},
        testing::echo_command(),
        testing::channel_command(),
        {"test_workers", Runs::main_thread, [](const CommandCall&) { return json(worker_count()); }},
        {"test_held", Runs::main_thread, [this](const CommandCall&) { return json(held_.load()); }},
        {"test_hold", Runs::async_long,
         [this](const CommandCall& c) {
           ++held_;
           std::unique_lock lock(hold_mutex_);
           hold_released_.wait_for(lock, std::chrono::seconds(20), [&] { return released_ || c.stop_token().stop_requested(); });
           return json(nullptr);
         }},
        {"test_flushed", Runs::main_thread,
         [this](const CommandCall& c) {
           flushed.push_back(c.text("text"));
           return json(nullptr);
         }},
    };
    return options;
  }

  void release_holds() {
    {
      std::lock_guard lock(hold_mutex_);
      released_ = true;
    }
    hold_released_.notify_all();
  }

  std::map<std::string, json> steps;
  std::vector<std::string> flushed;
  int scenario_calls = 0;

 protected:
  virtual void on_step(const std::string& name, const json& values) = 0;

  shell::App* app_ = nullptr;
  json scenario_;
  std::atomic<int> held_{0};
  std::mutex hold_mutex_;
  std::condition_variable hold_released_;
  bool released_ = false;
};

// Calls `check` on the main thread every 100 ms until it answers true or `limit` has passed, then
// calls `done`.
void poll_on_main(std::function<bool()> check, std::function<void()> done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::thread([check = std::move(check), done = std::move(done), deadline] {
    for (;;) {
      const bool ready = shell::run_on_main(check);
      if (ready || Clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    shell::post_to_main(done);
  }).detach();
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class ProviderRoute {
 public:
  ProviderRoute() { personal_ai::set_test_route(personal_ai::TestRoute{"::127.0.0.1:" + std::to_string(fake.port()), fake.ca_file()}); }
  ~ProviderRoute() { personal_ai::set_test_route(std::nullopt); }
  personal_ai::testing::FakeProvider fake;
};

TEST(Lifecycle, ReloadDropsTheOldStreamsMessagesAndStopsIt) {
  ProviderRoute route;
  struct Reload : Harness {
    using Harness::Harness;
    bool requests_empty = false;
    void on_step(const std::string& name, const json&) override {
      if (name != "reloaded") return;
      auto& requests = app_->state<personal_ai::Requests>();
      poll_on_main(
          [this, &requests] {
            std::lock_guard lock(requests.mutex);
            requests_empty = requests.tasks.empty();
            return requests_empty;
          },
          [this] { app_->exit(0); }, std::chrono::seconds(10));
    }
  } harness(json{{"name", "reload"}});
  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), harness.options(), std::chrono::seconds(60));
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(harness.steps.contains("streaming")) << json(harness.steps).dump();
  ASSERT_TRUE(harness.steps.contains("reloaded")) << json(harness.steps).dump();
  const auto& before = harness.steps["streaming"];
  const auto& after = harness.steps["reloaded"];
  EXPECT_EQ(after["channel"], before["channel"]);  // same id in both documents: only the page tells them apart
  EXPECT_EQ(after["stale"], 0) << after.dump();
  EXPECT_EQ(after["own"], 20);
  EXPECT_EQ(after["inOrder"], true);
  EXPECT_TRUE(harness.requests_empty);  // the relay ended the request and freed its id
  for (int i = 0; i < 50 && !route.fake.trickle_ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(route.fake.trickle_ended());
  EXPECT_LT(route.fake.trickled(), personal_ai::testing::kTricklePieces / 2) << "the stream went on after the reload";
}

TEST(Lifecycle, AssetsAndShortCommandsAreServedWhileLongCommandsHoldThreads) {
  struct Starve : Harness {
    using Harness::Harness;
    void on_step(const std::string& name, const json&) override {
      if (name != "starved") return;
      release_holds();
      shell::post_to_main([this] { app_->exit(0); });
    }
  } harness(json{{"name", "starve"}});
  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), harness.options(), std::chrono::seconds(60));
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(harness.steps.contains("starved")) << json(harness.steps).dump();
  const auto& seen = harness.steps["starved"];
  EXPECT_EQ(seen["holds"], 2 * worker_count());
  EXPECT_EQ(seen["served"], true);
  EXPECT_EQ(seen["echoed"], 7);
  EXPECT_LT(seen["asset"].get<double>(), 100.0) << seen.dump();
  EXPECT_LT(seen["command"].get<double>(), 100.0) << seen.dump();
}

// Needs a window manager (keyboard focus): run by ctest through with_window_manager.sh.
TEST(Lifecycle, CtrlQLetsThePageFlushThenQuitsWithoutWaitingForTheStream) {
  ProviderRoute route;
  struct Quit : Harness {
    using Harness::Harness;
    Clock::time_point quit_sent{};
    void on_step(const std::string& name, const json&) override {
      if (name != "ready") return;
      app_->window("main")->focus_webview();
      std::thread([this] {
        std::system("xdotool type --delay 40 'hello flush'");
        quit_sent = Clock::now();
        std::system("xdotool key ctrl+q");
      }).detach();
    }
  } harness(json{{"name", "quit"}});
  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), harness.options(), std::chrono::seconds(60));
  const auto quit_took = Clock::now() - harness.quit_sent;
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(harness.steps.contains("ready")) << json(harness.steps).dump();
  EXPECT_EQ(harness.flushed, std::vector<std::string>{"hello flush"});
  // The flush answered (300 ms), the held stream was told to stop: no wait for the 30 s answer.
  EXPECT_LT(quit_took, std::chrono::seconds(3));
}

TEST(Lifecycle, OutsidePagesGoToTheBrowserAndNoPageCanNavigateTheMainWindow) {
  httplib::Server outside;
  outside.Get("/outside.html", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<!doctype html><title>Outside</title>outside", "text/html");
  });
  outside.Get("/evil.html", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"(<!doctype html><title>Tavrin</title><script>
      try { window.opener.location = 'tavrin://localhost/index.html?hijacked'; } catch (error) {}
      window.opener.postMessage('tried', '*');
    </script>)", "text/html");
  });
  const int port = outside.bind_to_any_port("127.0.0.1");
  std::thread server([&] { outside.listen_after_bind(); });
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  const auto log = std::filesystem::temp_directory_path() / ("tavrin-opened-" + std::to_string(::getpid()));
  std::filesystem::remove(log);
  setenv("TAVRIN_TEST_OPEN_URL_LOG", log.c_str(), 1);

  struct Popups : Harness {
    using Harness::Harness;
    std::vector<std::string> labels;
    std::string main_uri;
    void on_step(const std::string& name, const json&) override {
      if (name == "ready") {
        app_->window("main")->evaluate_script("runPopups(" + json(scenario_["outside"]).dump() + "," +
                                              json(scenario_["evil"]).dump() + ")");
      } else if (name == "popups") {
        labels = app_->window_labels();
        main_uri = app_->window("main")->current_uri();
        app_->exit(0);
      }
    }
  } harness(json{{"name", "popups"}, {"outside", base + "/outside.html"}, {"evil", base + "/evil.html"}});
  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), harness.options(), std::chrono::seconds(60));
  outside.stop();
  server.join();
  unsetenv("TAVRIN_TEST_OPEN_URL_LOG");

  EXPECT_EQ(status, 0);
  ASSERT_TRUE(harness.steps.contains("popups")) << json(harness.steps).dump();
  // Both outside pages reached the opener (a link's navigation and a script's window.open arrive in
  // either order), and no window shows them; so did the foreign page the blank pop-up was pointed at
  // afterwards, whose pop-up closed before the page could run.
  std::vector<std::string> opened;
  std::istringstream lines(read_file(log));
  for (std::string line; std::getline(lines, line);) opened.push_back(line);
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{base + "/evil.html", base + "/outside.html?via=link",
                                              base + "/outside.html?via=open&q=two%20words"}));
  std::filesystem::remove(log);
  // The sign-in host and the app's own page kept their windows; the file URL got nothing, and the blank
  // pop-up closed when it was sent to the foreign page.
  EXPECT_EQ(harness.labels, (std::vector<std::string>{"main", "oauth-1", "oauth-2"}));
  // The foreign page never ran, so never tried to move the main window, which stayed where it was.
  EXPECT_EQ(harness.steps["popups"]["tried"], "no answer");
  EXPECT_EQ(harness.steps["popups"]["location"], "tavrin://localhost/index.html");
  EXPECT_EQ(harness.main_uri, "tavrin://localhost/index.html");
  EXPECT_EQ(harness.scenario_calls, 1);  // the main page was never loaded again
}

// Needs a window manager (full screen, focus): run by ctest through with_window_manager.sh.
TEST(Lifecycle, FullScreenFocusAndTheWindowIcon) {
  struct Screen : Harness {
    using Harness::Harness;
    std::optional<std::pair<int, int>> icon;
    void on_step(const std::string& name, const json&) override {
      if (name == "screen") {
        icon = app_->window("main")->icon_size();
        shell::WindowOptions other;
        other.label = "other";
        other.url = "about:blank";
        other.title = "Other";
        other.width = 300;
        other.height = 200;
        app_->create_window(other);
        poll_on_main([] { return false; }, [this] { app_->window("main")->evaluate_script("checkBehind()"); },
                     std::chrono::milliseconds(1000));
      } else if (name == "behind") {
        app_->exit(0);
      }
    }
  } harness(json{{"name", "screen"}});
  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), harness.options(), std::chrono::seconds(60));
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(harness.steps.contains("screen")) << json(harness.steps).dump();
  const auto& seen = harness.steps["screen"];
  const auto before = seen["before"], full = seen["full"], after = seen["after"], screen = seen["screen"];
  EXPECT_EQ(full[0], screen[0]) << seen.dump();  // the window covers the screen's width
  EXPECT_GT(full[1].get<int>(), before[1].get<int>()) << seen.dump();
  EXPECT_EQ(after, before) << seen.dump();       // and comes back to its own size
  EXPECT_EQ(seen["focused"], true);
  ASSERT_TRUE(harness.steps.contains("behind"));
  EXPECT_EQ(harness.steps["behind"]["focused"], false);  // another window has the focus now
  EXPECT_EQ(harness.icon, (std::optional<std::pair<int, int>>{{32, 32}}));
}

}  // namespace
}  // namespace tavrin::frame
