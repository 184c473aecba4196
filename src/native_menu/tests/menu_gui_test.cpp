// The menu bar in the real shell under X, in Korean: the writing items start disabled, the page
// enables them through its command, and one click sends exactly one event to the page.

#include "frame/tests/run_with_watchdog.h"
#include "frame/startup.h"
#include "shell/main_thread.h"
#include "shell/menu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tavrin::native_menu {
namespace {

using nlohmann::json;

// What the run observed, filled in by the harness and checked once the shell has exited. The
// scalar defaults are the opposite of, or differ from, the expected results, so a step that never
// ran fails the test instead of passing unnoticed.
struct Seen {
  std::vector<std::string> writing_titles;
  std::vector<bool> enabled_at_start;
  bool disabled_click_taken = true;
  bool enabled_click_taken = false;
  bool fullscreen_click_taken = false;
  bool fullscreen_after = true;
  json actions;
  int fullscreen_events = -1;
  int status = -1;
};

// Hooks into the real shell and lets the page drive the scenario through the test_step command.
// The hooks capture this, so the harness must stay alive until the run ends.
class Harness {
 public:
  frame::LaunchOptions options() {
    frame::LaunchOptions options;
    options.on_main_window = [this](shell::App& app) {
      app_ = &app;
      // Index 2 is the Edit menu of the standard bar. Its titles and enabled flags are copied
      // here, before the page's "ready" step leads to enabling the items.
      const auto& edit = shell::menu_bar(app)->at(2);
      for (const auto& entry : edit.entries) {
        if (!entry.id.starts_with("writing-")) continue;
        seen.writing_titles.push_back(entry.text);
        seen.enabled_at_start.push_back(entry.enabled);
      }
      // The item is still disabled, so the shell should refuse this click.
      seen.disabled_click_taken = shell::activate_menu_item(app, "writing-bold");
    };
    options.extra_commands = {{"test_step", frame::Runs::main_thread,
                               [this](const frame::CommandCall& c) { return step(c); }}};
    return options;
  }

  Seen seen;

 private:
  // The page reports "ready", then "enabled", then "report". The first asks it to enable the
  // writing menu, the second clicks two items and the third stores the results and ends the run.
  json step(const frame::CommandCall& call) {
    const auto name = call.text("step");
    auto* main = app_->window("main");
    if (name == "ready") {
      main->evaluate_script("enableWritingMenu(true)");
    } else if (name == "enabled") {
      seen.enabled_click_taken = shell::activate_menu_item(*app_, "writing-annotation");
      seen.fullscreen_click_taken = shell::activate_menu_item(*app_, "app-fullscreen");
      // Let the page's events arrive before it reports.
      shell::post_to_main([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        app_->window("main")->evaluate_script("report()");
      });
    } else if (name == "report") {
      seen.actions = call.any("actions");
      seen.fullscreen_events = call.any("fullscreenEvents").get<int>();
      seen.fullscreen_after = main->is_fullscreen();
      // Exits only after everything is recorded; this 0 is the status the test expects back.
      app_->exit(0);
    }
    return nullptr;
  }

  // Null until the main-window hook runs. step uses it without a check, so that hook has to come
  // before the first test_step.
  shell::App* app_ = nullptr;
};

TEST(MenuUnderX, KoreanWritingMenuDeliversOneEventPerClick) {
  // Set before the shell starts, because the menu language is chosen once, while the menu bar is
  // being installed.
  setenv("LANGUAGE", "ko_KR", 1);
  Harness harness;
  harness.seen.status = frame::testing::run_with_watchdog(context::embeddedAssetTable(), harness.options(), std::chrono::seconds(90));

  const auto& seen = harness.seen;
  EXPECT_EQ(seen.status, 0);
  EXPECT_EQ(seen.writing_titles, (std::vector<std::string>{"굵게", "기울임", "취소선", "제목", "목록", "인용", "코드", "링크",
                                                            "각주 추가", "북마크 추가\u00b7해제"}));
  EXPECT_EQ(seen.enabled_at_start, std::vector<bool>(10, false));
  EXPECT_FALSE(seen.disabled_click_taken);
  EXPECT_TRUE(seen.enabled_click_taken);
  // Had the refused click on "writing-bold" reached the page, "bold" would show up in this list
  // too.
  EXPECT_EQ(seen.actions, json::array({"annotation"}));
  EXPECT_TRUE(seen.fullscreen_click_taken);
  EXPECT_EQ(seen.fullscreen_events, 1);
  EXPECT_FALSE(seen.fullscreen_after);  // the page cancelled the event, so the shell did not toggle
}

}  // namespace
}  // namespace tavrin::native_menu
