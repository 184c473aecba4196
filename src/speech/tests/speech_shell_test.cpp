// speech_request in the real shell under X: the main window's page dictates a recording of spoken
// English through the command transport and reads the recognised words back by polling.
#include "frame/tests/run_with_watchdog.h"
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "frame/startup.h"
#include "shell/main_thread.h"
#include "shell/window.h"
#include "speech/testing/spoken_english.h"

namespace tavrin::frame {
namespace {

using nlohmann::json;

using tavrin::platform::speech::testing::kSpokenEnglish;
using tavrin::platform::speech::testing::write_wav;

TEST(SpeechInTheShell, PageDictatesARecordingThroughTheCommandTransport) {
  if (!std::filesystem::exists(kSpokenEnglish)) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
  // The process id in the name keeps test processes running at the same time from overwriting each
  // other's recording.
  const auto wav = std::filesystem::temp_directory_path() / ("tavrin-speech-shell-" + std::to_string(getpid()) + ".wav");
  write_wav(kSpokenEnglish, wav);
  // Set before the shell starts and removed after it ends, so the recording applies to this run
  // alone.
  setenv("TAVRIN_TEST_SPEECH_WAV", wav.c_str(), 1);

  json results;
  shell::App* app = nullptr;
  LaunchOptions options;
  options.on_main_window = [&](shell::App& a) { app = &a; };
  // The page's single report ends the run: the handler keeps the results, then posts the exit to
  // the main loop through the app pointer that on_main_window filled in.
  options.extra_commands = {{"test_speech_report", Runs::main_thread, [&](const CommandCall& c) {
                               results = c.any("results");
                               shell::post_to_main([&] { app->exit(0); });
                               return json(nullptr);
                             }}};
  const int status = testing::run_with_watchdog(context::embeddedAssetTable(), options, std::chrono::seconds(90));
  unsetenv("TAVRIN_TEST_SPEECH_WAV");
  std::filesystem::remove(wav);

  // Without a report, results stays null and the lookups below yield null, so the comparisons fail
  // instead of crashing.
  EXPECT_EQ(status, 0);
  // A refused request has its error at the top level, while a bridge reply sits under "result";
  // "busy" below therefore got past the front's checks.
  EXPECT_EQ(results["emptyPollId"], json({{"error", "invalid_speech_request"}}));
  EXPECT_EQ(results["underscoreLocale"], json({{"error", "invalid_speech_request"}}));
  EXPECT_EQ(results["inspect"]["result"],
            json::parse(R"({"available":true,"locales":["en-US"],"onDeviceLocales":["en-US"]})"));
  EXPECT_EQ(results["unsupported"]["result"], json({{"error", "unsupported-locale"}}));
  EXPECT_EQ(results["start"]["result"], json::object());
  EXPECT_EQ(results["busy"]["result"], json({{"error", "busy"}}));
  EXPECT_EQ(results["stop"]["result"], json::object());
  const auto& events = results["events"];
  // Stops the test here on a short list, since size() - 2 is unsigned and would wrap around.
  ASSERT_TRUE(events.is_array() && events.size() >= 2) << results.dump();
  EXPECT_EQ(events.back(), json({{"type", "end"}}));
  EXPECT_EQ(events[events.size() - 2], json::parse(R"({"type":"result","text":"go forward ten meters","final":true})"))
      << events.dump();
  EXPECT_EQ(results["cancel"]["result"], json::object());
  // The whole list is compared, so a recognised text arriving after the cancel would fail the
  // test.
  EXPECT_EQ(results["afterCancel"]["result"], json::parse(R"([{"type":"error","code":"cancelled"},{"type":"end"}])"));
}

}  // namespace
}  // namespace tavrin::frame
