// The product's web build in the real shell under X: a device with an app password and Touch ID switched on starts
// locked, the library's gate sends it to the unlock screen, the Touch ID prompt opens by itself, the local-authentication
// stand-in (scripted to succeed after 1.5 s) answers, and the page goes back to the library. Then the test moves the
// keyboard focus to another program's window and back, and the page must hear the shell's foreground events. A script given to
// the main window through the test-build seam seeds the profile and reports what the page shows.

#include "frame/startup.h"
#include "frame/tests/run_with_watchdog.h"
#include "platform/localauth/service.h"
#include "shell/main_thread.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace tavrin::frame {
namespace {

using nlohmann::json;

// Gives the keyboard focus to the visible window named `title` (no window manager is needed): one of this process,
// or with `elsewhere` one of another program, waited for until it shows.
bool focus_window(const std::string& title, bool elsewhere = false) {
  const std::string owner = elsewhere ? " --sync" : " --pid " + std::to_string(getpid());
  const std::string command = "xdotool search --onlyvisible" + owner + " --name '^" + title + "$' windowfocus --sync %1";
  return std::system(command.c_str()) == 0;
}

// Saves the main window as a PNG, while the page keeps painting (called off the main thread).
bool save_main_window(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  const std::string command = "import -window \"$(xdotool search --onlyvisible --pid " + std::to_string(getpid()) +
                              " --name '^Tavrin$' | head -n 1)\" '" + file.string() + "'";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
}

TEST(AppLockInTheShell, TouchIdUnlocksTheLockedLibraryAndThePageHearsTheWindowLeaveAndReturn) {
  const std::filesystem::path output = TAVRIN_APP_LOCK_SHELL_OUTPUT;
  json unlock_screen;
  json library;
  json foreground;
  bool saved = false;
  bool focus_moved = true;
  shell::App* app = nullptr;

  // Focus on the main window, then on another program's window for longer than the shell waits before it counts a
  // lost focus, then back: away and back again. A window of the program's own would not count as away.
  auto leave_and_return = [&] {
    const pid_t probe = fork();
    if (probe == 0) {
      execlp("xmessage", "xmessage", "-title", "Foreground probe", "-geometry", "200x100+0+0", "probe", nullptr);
      _exit(127);
    }
    focus_moved = probe > 0 && focus_window("Tavrin") && focus_window("Foreground probe", true);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    focus_moved = focus_window("Tavrin") && focus_moved;
    if (probe > 0) {
      kill(probe, SIGTERM);
      waitpid(probe, nullptr, 0);
    }
    if (!focus_moved) shell::post_to_main([&] { app->exit(0); });
  };

  LaunchOptions options;
  options.on_main_window = [&](shell::App& a) { app = &a; };
  options.extra_commands = {
      {"test_app_lock_seen", Runs::async, [&](const CommandCall& call) {
         const std::string what = call.text("what");
         if (what == "unlock screen") {
           unlock_screen = call.any("text");
           // The dialog fades in; the page paints while this worker waits.
           std::this_thread::sleep_for(std::chrono::milliseconds(700));
           saved = save_main_window(output / "unlock-screen.png");
         } else {
           library = {{"what", what}, {"paths", call.any("paths")}, {"text", call.any("text")}};
           if (what != "library") {
             shell::post_to_main([&] { app->exit(0); });
           } else {
             saved = save_main_window(output / "unlocked-library.png") && saved;
             leave_and_return();
           }
         }
         return json(nullptr);
       }},
      {"test_app_lock_done", Runs::main_thread, [&](const CommandCall& call) {
         foreground = call.any("foreground");
         shell::post_to_main([&] { app->exit(0); });
         return json(nullptr);
       }},
  };

  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), options, std::chrono::seconds(120));

  EXPECT_EQ(status, 0);
  ASSERT_TRUE(library.is_object()) << "the page reported nothing";
  ASSERT_EQ(library.value("what", ""), "library") << library.dump(2);
  // The gate asked for the unlock screen with the library as the way back, and the page returned there.
  EXPECT_NE(library["paths"].dump().find("/security/unlock?returnTo=%2Flibrary"), std::string::npos) << library.dump(2);
  EXPECT_NE(unlock_screen.get<std::string>().find("Locked"), std::string::npos) << unlock_screen;
  EXPECT_NE(unlock_screen.get<std::string>().find("Unlock with your password or biometrics."), std::string::npos);
  EXPECT_TRUE(saved) << "no screenshots of the unlock screen and the library in " << output;

  // One prompt, opened by the page itself, with the app lock's reason and cancel label.
  const auto prompts = platform::localauth::Service::shared().prompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].policy, 1);
  EXPECT_EQ(prompts[0].reason, "Authenticate to unlock the app and protect your private notes.");
  EXPECT_EQ(prompts[0].cancel_title, std::optional<std::string>("Use password"));

  // The shell told the page that its window left the foreground and came back.
  ASSERT_TRUE(focus_moved) << "xdotool could not move the keyboard focus";
  ASSERT_TRUE(foreground.is_array()) << "the page heard no foreground events";
  const std::string heard = foreground.dump();
  const auto away = heard.find("\"inactive\"");
  ASSERT_NE(away, std::string::npos) << heard;
  EXPECT_NE(heard.find("\"active\"", away), std::string::npos) << heard;
}

}  // namespace
}  // namespace tavrin::frame
