// A first start of the product's web build in the real shell under X, driven as a person would: a fresh profile (no
// website data, no session in the keyring) meets the introduction, the test clicks and types through it with xdotool,
// starts a new library against the backend stand-in over HTTPS on loopback, copies the library code shown once, saves
// it as text through the shell's save dialog, enters the library, creates a book from the home's new-book dialog and
// lands on the book's own screen. A second run on the same profile and the same stand-in store lands in the library at
// once, with the book on the home's bookshelf.
// A script given to the main window through the test-build seam says where each control sits and what the page
// holds; screenshots of the window are kept in the build folder.

#include "frame/startup.h"
#include "frame/tests/run_with_watchdog.h"
#include "shell/main_thread.h"
#include "shell_harness.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tavrin::frame {
namespace {

const std::filesystem::path kOutput = TAVRIN_STARTUP_SHELL_OUTPUT;
// What the first run leaves for the restart: the stand-in's store and the keyring's session.
const std::filesystem::path kStandInStore = kOutput / "onboarding-stand-in.sqlite";
const std::filesystem::path kKeptSession = kOutput / "onboarding-session.json";
// Where the test saves the library code as text through the shell's save dialog.
const std::filesystem::path kSavedCode = kOutput / "saved" / "my-library-code.txt";
// The title the page script types into the new-book dialog.
const std::string kBookTitle = "Salt and Iron";

// The text on the shell's clipboard, read on the main thread.
std::string clipboard_text() {
  return shell::run_on_main([] {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string value = text ? text : "";
    g_free(text);
    return value;
  });
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What one run saw: the steps the test took and the page's final report.
struct Walk {
  std::vector<std::string> actions;
  std::string code;
  std::string clipboard;
  bool codeScreenshot = false;
  bool libraryScreenshot = false;
  bool bookScreenshot = false;
  json done;
};

// The steps a person took, without the screens' guides (whether and when a guide shows depends on timing) and
// without a repeat of the step before.
std::vector<std::string> without_guides(const std::vector<std::string>& steps) {
  std::vector<std::string> kept;
  for (const auto& step : steps) {
    if (step.rfind("guide ", 0) == 0) continue;
    if (kept.empty() || kept.back() != step) kept.push_back(step);
  }
  return kept;
}

// Runs the program once; every step the page names is taken with xdotool, and the run ends on the final report.
Walk run_program(const std::string& screenshotPrefix) {
  Walk walk;
  std::mutex lock;
  shell::App* app = nullptr;
  LaunchOptions options;
  options.on_main_window = [&](shell::App& a) { app = &a; };
  options.extra_commands = {
      {"test_onboarding_shell_step", Runs::async, [&](const CommandCall& call) {
         const std::string stage = call.any("stage").get<std::string>();
         const std::string action = call.any("action").get<std::string>();
         std::lock_guard guard(lock);
         // The library as onboarding leaves it, before the new book.
         if (stage == "library") walk.libraryScreenshot = save_window_screenshot(kOutput / (screenshotPrefix + "-library.png"));
         if (stage == "library code") {
           walk.code = call.any("code").is_string() ? call.any("code").get<std::string>() : "";
           walk.codeScreenshot = save_window_screenshot(kOutput / (screenshotPrefix + "-library-code.png"));
         }
         // The copy happened on the press before this one.
         if (stage == "copied") walk.clipboard = clipboard_text();
         bool done = false;
         if (action == "click and save") {
           const auto before = visible_windows();
           std::filesystem::remove(kSavedCode);
           done = click_in_page({call.any("x").get<int>(), call.any("y").get<int>(), call.any("viewportWidth").get<int>(),
                                 call.any("viewportHeight").get<int>()}) &&
                  answer_save_dialog(before, kSavedCode);
         } else if (action == "click") {
           done = click_in_page({call.any("x").get<int>(), call.any("y").get<int>(), call.any("viewportWidth").get<int>(),
                                 call.any("viewportHeight").get<int>()});
         } else if (action.rfind("key ", 0) == 0) {
           done = press_keys(action.substr(4));
         } else if (action.rfind("type ", 0) == 0) {
           done = type_in_page(action.substr(5));
         }
         walk.actions.push_back(stage + ": " + action + (done ? "" : " (failed)"));
         return json(nullptr);
       }},
      {"test_onboarding_shell_done", Runs::async, [&](const CommandCall& call) {
         std::lock_guard guard(lock);
         for (const char* key : {"outcome", "stages", "retries", "firstFailure", "path", "sidebarVisible", "complete",
                                 "walkthroughSeen", "result", "creation", "bookTitle", "shelf", "text"}) {
           walk.done[key] = call.any(key);
         }
         // Off the main thread: the window keeps painting while it is captured.
         if (walk.done["outcome"] == "book") {
           walk.bookScreenshot = save_window_screenshot(kOutput / (screenshotPrefix + "-book.png"));
         } else {
           walk.libraryScreenshot = save_window_screenshot(kOutput / (screenshotPrefix + "-library.png"));
         }
         shell::post_to_main([&] { app->exit(0); });
         return json(nullptr);
       }},
  };
  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), options, std::chrono::seconds(140));
  EXPECT_EQ(status, 0);
  return walk;
}

TEST(OnboardingInTheShell, AFreshProfileGoesThroughTheIntroductionToItsLibraryCodeTheLibraryAndANewBook) {
  std::filesystem::remove(kStandInStore);
  std::filesystem::remove(kKeptSession);
  std::filesystem::create_directories(kSavedCode.parent_path());
  LoopbackBackend stand_in(kStandInStore.string());
  setenv("TAVRIN_LOOPBACK_CERT", stand_in.certificate().c_str(), 1);
  SessionCredential credential;
  SessionCredential::erase();

  const Walk walk = run_program("onboarding");

  ASSERT_TRUE(walk.done.is_object()) << "the page reported nothing; steps: " << json(walk.actions).dump();
  EXPECT_EQ(walk.done.value("outcome", ""), "book") << walk.done.dump(2) << json(walk.actions).dump(2);
  // The second slide was left with the keyboard: the clicked Next keeps the focus. In the library the writer opens
  // the new-book dialog, clicks into its title field unless it already has the focus, types the title and creates it.
  std::vector<std::string> steps = without_guides(walk.actions);
  std::erase(steps, "title field: click");
  EXPECT_EQ(steps, (std::vector<std::string>{"walkthrough 1: click", "walkthrough 2: key Return", "walkthrough 3: click",
                                             "walkthrough 4: click", "start: click", "library code: click", "copied: click and save",
                                             "saved: click", "library: click", "title: type " + kBookTitle, "create: click"}))
      << json(walk.actions).dump(2);
  EXPECT_LE(walk.done.value("retries", 9), 1) << walk.done["firstFailure"];
  // The created book opened on its own screen, inside the navigation shell.
  EXPECT_TRUE(std::regex_match(walk.done.value("path", ""), std::regex("/book/[0-9a-f-]{36}"))) << walk.done.dump(2);
  EXPECT_EQ(walk.done.value("bookTitle", ""), kBookTitle);
  EXPECT_TRUE(walk.done.value("sidebarVisible", false));
  // Onboarding is finished and remembers the introduction; the new library is no longer waiting for its code screen.
  EXPECT_EQ(walk.done["complete"], "true");
  EXPECT_EQ(walk.done["walkthroughSeen"], "true");
  EXPECT_EQ(walk.done["result"], nullptr);
  EXPECT_EQ(walk.done["creation"], nullptr);
  EXPECT_TRUE(walk.codeScreenshot) << "no screenshot of the library code";
  EXPECT_TRUE(walk.libraryScreenshot) << "no screenshot of the library";
  EXPECT_TRUE(walk.bookScreenshot) << "no screenshot of the book screen";

  // One bootstrap made the library; the code on screen, and on the clipboard, is its identity's, with the "#".
  const auto [listed, calls] = stand_in.call("GET", "/test/v1/calls");
  ASSERT_EQ(listed, 200);
  EXPECT_EQ(calls.at("data").value("/api/v1/identity/bootstrap", 0), 1) << calls.dump();
  const auto stored = SessionCredential::read();
  ASSERT_TRUE(stored.has_value()) << "the page kept no session";
  const json session = json::parse(*stored);
  const auto [accepted, whoami] = stand_in.call("GET", "/test/v1/whoami", nullptr, session.value("accessToken", ""));
  ASSERT_EQ(accepted, 200) << whoami.dump();
  EXPECT_EQ(walk.code, "#" + whoami["data"].value("displayUid", "?"));
  EXPECT_EQ(walk.clipboard, walk.code);
  // The text file went where the dialog was told: the product name, the code, and an empty last line.
  EXPECT_EQ(read_file(kSavedCode), "Tavrin\n" + walk.code + "\n");

  std::ofstream(kKeptSession) << *stored;
}

TEST(OnboardingInTheShell, ARestartOfAnOnboardedProfileLandsInTheLibraryWithItsBook) {
  ASSERT_TRUE(std::filesystem::exists(kKeptSession)) << "the first run left no session";
  LoopbackBackend stand_in(kStandInStore.string());
  setenv("TAVRIN_LOOPBACK_CERT", stand_in.certificate().c_str(), 1);
  SessionCredential credential;
  SessionCredential::write(read_file(kKeptSession));

  const Walk walk = run_program("onboarding-restart");

  ASSERT_TRUE(walk.done.is_object()) << "the page reported nothing; steps: " << json(walk.actions).dump();
  EXPECT_EQ(walk.done.value("outcome", ""), "library") << walk.done.dump(2);
  EXPECT_TRUE(without_guides(walk.actions).empty()) << "onboarding showed again: " << json(walk.actions).dump();
  EXPECT_EQ(walk.done.value("path", ""), "/library");
  // The book made in the first run stands on the home's bookshelf, read from the profile's own database.
  EXPECT_EQ(walk.done["shelf"], json({kBookTitle})) << walk.done.dump(2);
  EXPECT_TRUE(walk.libraryScreenshot);
  const auto [listed, calls] = stand_in.call("GET", "/test/v1/calls");
  ASSERT_EQ(listed, 200);
  EXPECT_EQ(calls.at("data").value("/api/v1/identity/bootstrap", 0), 0) << "a second library was made: " << calls.dump();
  // The kept session belongs to this run only.
  std::filesystem::remove(kKeptSession);
}

}  // namespace
}  // namespace tavrin::frame
