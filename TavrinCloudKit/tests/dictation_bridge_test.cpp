// Dictation sessions over the scripted recogniser and pocketsphinx: the operations' replies, the
// event queue, the listening limit and the permission prompts, with this test's thread as the
// main queue.
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "TavrinCloudKit/dictation_bridge.h"
#include "TavrinCloudKit/tavrin_cloudkit.h"
#include "speech/testing/spoken_english.h"

namespace tavrin::bridge {
namespace {

using nlohmann::ordered_json;
using namespace std::chrono_literals;

// Runs the main queue until `done` holds or `limit` passes.
template <class F>
bool pump_until(F done, std::chrono::milliseconds limit = 5000ms) {
  // The condition is tested before the clock, so one that already holds succeeds even with a limit
  // of zero.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // FALSE keeps the iteration from blocking when no source is ready, so the deadline is still
    // looked at. The short sleep keeps the loop from using a whole core.
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The condition never holds, so the whole time passes, but callbacks on the main queue keep
// running, which a plain sleep would prevent.
void pump_for(std::chrono::milliseconds time) {
  pump_until([] { return false; }, time);
}

ordered_json perform(const std::string& op, const std::string& id = "s1", const std::string& locale = "",
                     bool on_device = false) {
  // Turns the callback interface into a plain call: the operation is handed to the shared bridge,
  // and this thread runs the main queue until the callback has filled in the reply.
  std::optional<ordered_json> reply;
  DictationBridge::shared()->perform(op, id, locale, on_device, [&](ordered_json r) { reply = std::move(r); });
  EXPECT_TRUE(pump_until([&] { return reply.has_value(); })) << op << " never answered";
  // A missing reply becomes a JSON null, so the caller's comparison fails instead of throwing.
  return reply.value_or(nullptr);
}

// Collects polled events until an "end" arrives.
ordered_json poll_until_end(const std::string& id = "s1") {
  // A poll hands over the waiting events and empties the queue, so the events of one session have
  // to be gathered over several polls. If no end arrives within 8 seconds, what was collected is
  // returned and shows up in the failed comparison.
  ordered_json all = ordered_json::array();
  pump_until([&] {
    for (auto& e : perform("poll", id)) all.push_back(e);
    return !all.empty() && all.back()["type"] == "end";
  }, 8000ms);
  return all;
}

// Scripts the recogniser and the permissions through environment variables. As the bridge outlives
// each test, TearDown has to undo both the variables and the session.
class DictationBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that happen at the same time apart.
    dir_ = std::filesystem::temp_directory_path() / ("tavrin-dictation-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The bridge is one per process: leave it idle for the next test.
    perform("cancel", owner_);
    for (const char* name : {"TAVRIN_TEST_SPEECH_SCRIPT", "TAVRIN_TEST_SPEECH_WAV", "TAVRIN_TEST_SPEECH_TIME_SCALE",
                             "TAVRIN_TEST_SPEECH_PROMPT_MS", "TAVRIN_SPEECH_RECOGNITION_ACCESS", "TAVRIN_MICROPHONE_ACCESS",
                             "TAVRIN_TEST_SPEECH_SETTINGS_LOG"})
      unsetenv(name);
    std::filesystem::remove_all(dir_);
  }
  void script(const ordered_json& s) {
    const auto path = dir_ / "script.json";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before the variable names it.
    std::ofstream(path) << s.dump();
    setenv("TAVRIN_TEST_SPEECH_SCRIPT", path.c_str(), 1);
  }
  std::filesystem::path dir_;
  // The session that TearDown cancels, equal to the default id of perform. A test that leaves a
  // session open under another id must cancel it itself, as the start failure test does with s2.
  std::string owner_ = "s1";
};

// Expected events. Objects of ordered_json compare equal only with their keys in the same order,
// so these also fix the order of the members in the replies.
const ordered_json kEnd = {{"type", "end"}};
ordered_json result(const char* text, bool final) { return {{"type", "result"}, {"text", text}, {"final", final}}; }
ordered_json error(const char* code) { return {{"type", "error"}, {"code", code}}; }

TEST_F(DictationBridgeTest, InspectListsLocalesWithDashesSorted) {
  // Names are scripted with underscores and out of order. The unavailable de_DE is still listed,
  // and the whole counts as available because other locales are.
  script({{"locales", {"ko_KR", "en_US", "de_DE"}}, {"unavailable", {"de_DE"}}, {"onDevice", {"ko_KR"}}});
  EXPECT_EQ(perform("inspect", ""), ordered_json::parse(
      R"({"available":true,"locales":["de-DE","en-US","ko-KR"],"onDeviceLocales":["ko-KR"]})"));
  // With its only locale unavailable, the recogniser as a whole is not available.
  script({{"locales", {"de_DE"}}, {"unavailable", {"de_DE"}}});
  EXPECT_EQ(perform("inspect", "")["available"], false);
}

// Makes start fail at each of its steps in turn and checks after each failure that the bridge can
// be used again at once.
TEST_F(DictationBridgeTest, StartFailuresLeaveTheBridgeIdle) {
  struct Case {
    const char* name;
    ordered_json script;
    std::string locale;
    bool on_device;
    // A variable set to "no" for this case alone, or null when the script causes the failure.
    const char* env;
    const char* expected;
  };
  // A start in en-US works with this script. It lists fr_FR but marks it unavailable, and offers
  // nothing on the device, so two of the failures need only other arguments to start.
  const ordered_json base = {{"locales", {"en_US", "fr_FR"}}, {"unavailable", {"fr_FR"}}, {"onDevice", ordered_json::array()}};
  // Copies the base script and changes a single key, so that each such case has just one cause of
  // failure.
  auto with = [&](const char* key, ordered_json value) {
    auto s = base;
    s[key] = std::move(value);
    return s;
  };
  const Case cases[] = {
      {"speech access refused", base, "en-US", false, "TAVRIN_SPEECH_RECOGNITION_ACCESS", "permission-denied"},
      {"microphone refused", base, "en-US", false, "TAVRIN_MICROPHONE_ACCESS", "permission-denied"},
      {"no recogniser", base, "ja-JP", false, nullptr, "unsupported-locale"},
      {"recogniser unavailable", base, "fr-FR", false, nullptr, "unavailable"},
      {"not on device", base, "en-US", true, nullptr, "on-device-unavailable"},
      {"no input format", with("format", {{"sampleRate", 0}, {"channels", 1}}), "en-US", false, nullptr, "audio"},
      {"no channels", with("format", {{"sampleRate", 16000}, {"channels", 0}}), "en-US", false, nullptr, "audio"},
      {"engine fails", with("engineStartFails", true), "en-US", false, nullptr, "audio"},
  };
  for (const auto& c : cases) {
    script(c.script);
    if (c.env) setenv(c.env, "no", 1);
    EXPECT_EQ(perform("start", "s1", c.locale, c.on_device), ordered_json({{"error", c.expected}})) << c.name;
    // Cleared before the second start below, which would otherwise be refused for the same reason.
    if (c.env) unsetenv(c.env);
    // Idle again: the session is gone and a new one may start.
    EXPECT_EQ(perform("poll", "s1"), ordered_json::array({error("cancelled"), kEnd})) << c.name;
    // The broken script is replaced, so the next start shows only whether the failed one left
    // something behind.
    script(base);
    EXPECT_EQ(perform("start", "s2", "en-US"), ordered_json::object()) << c.name;
    // TearDown and the next case use s1, so this session would keep the bridge busy.
    perform("cancel", "s2");
  }
}

TEST_F(DictationBridgeTest, PartialsAreReplacedAndTheFinalResultEndsTheSession) {
  script({{"locales", {"en_US"}},
          {"results", {{{"afterMs", 0}, {"text", "he"}}, {{"afterMs", 0}, {"text", "hello"}}}},
          {"atEnd", {{"text", "hello world"}, {"final", true}}}});
  ASSERT_EQ(perform("start", "s1", "en-US"), ordered_json::object());
  // One session at a time: another id is turned away while s1 is listening.
  EXPECT_EQ(perform("start", "other", "en-US"), ordered_json({{"error", "busy"}}));
  // Time for both partial results to arrive before the first poll. The waiting "he" is then
  // replaced by "hello", and the poll returns one event.
  pump_for(150ms);
  EXPECT_EQ(perform("poll"), ordered_json::array({result("hello", false)}));
  EXPECT_EQ(perform("poll"), ordered_json::array());
  EXPECT_EQ(perform("stop"), ordered_json::object());
  // A second stop is accepted like the first, and the result below still arrives only once.
  EXPECT_EQ(perform("stop"), ordered_json::object());
  EXPECT_EQ(poll_until_end(), ordered_json::array({result("hello world", true), kEnd}));
  // Ended but still owned: busy until cancelled.
  EXPECT_EQ(perform("start", "s3", "en-US"), ordered_json({{"error", "busy"}}));
  // A foreign id is told that its session is cancelled, while s1 keeps the bridge until its own
  // cancel below.
  EXPECT_EQ(perform("poll", "someone-else"), ordered_json::array({error("cancelled"), kEnd}));
  EXPECT_EQ(perform("cancel"), ordered_json::object());
  EXPECT_EQ(perform("poll"), ordered_json::array({error("cancelled"), kEnd}));
}

TEST_F(DictationBridgeTest, AFinalResultIsNeverReplacedAndAFailureEndsTheSession) {
  // Both results are due at once. The first is final and ends the session, so "two" must not
  // appear.
  script({{"locales", {"en_US"}},
          {"results", {{{"afterMs", 0}, {"text", "one"}, {"final", true}}, {{"afterMs", 0}, {"text", "two"}}}}});
  ASSERT_EQ(perform("start", "s1", "en-US"), ordered_json::object());
  EXPECT_EQ(poll_until_end(), ordered_json::array({result("one", true), kEnd}));
  // A session that has ended still holds the bridge, so the next start needs this cancel.
  perform("cancel");
  script({{"locales", {"en_US"}}, {"results", {{{"afterMs", 0}, {"text", "par"}}, {{"afterMs", 10}, {"error", true}}}}});
  ASSERT_EQ(perform("start", "s1", "en-US"), ordered_json::object());
  // The failure does not discard the partial result that came before it: the text is followed by
  // the error and then the end.
  EXPECT_EQ(poll_until_end(), ordered_json::array({result("par", false), error("recognition-failed"), kEnd}));
}

TEST_F(DictationBridgeTest, ListeningLimitStopsThenTimesOut) {
  setenv("TAVRIN_TEST_SPEECH_TIME_SCALE", "1000", 1);  // 120 s -> 120 ms, 10 s -> 10 ms
  script({{"locales", {"en_US"}}});  // a recogniser that never answers
  ASSERT_EQ(perform("start", "s1", "en-US"), ordered_json::object());
  const auto began = std::chrono::steady_clock::now();
  // After 120 ms the limit stops the listening, and the recogniser then has 10 ms for a last
  // result. As none comes, the session ends with a timeout.
  EXPECT_EQ(poll_until_end(), ordered_json::array({error("timeout"), kEnd}));
  // Only the lower bound is exact; a slow machine may take longer, up to the limit in
  // poll_until_end.
  EXPECT_GE(std::chrono::steady_clock::now() - began, 120ms);
  // A last result inside the grace time ends the session normally instead.
  script({{"locales", {"en_US"}}, {"atEnd", {{"text", "late"}, {"final", true}}}});
  perform("cancel");
  ASSERT_EQ(perform("start", "s1", "en-US"), ordered_json::object());
  EXPECT_EQ(poll_until_end(), ordered_json::array({result("late", true), kEnd}));
}

// "start" through the request entry on a shell-like pool thread while the main queue runs.
TEST_F(DictationBridgeTest, CancelWhilePromptsAreOpenMakesStartReplyCancelled) {
  script({{"locales", {"en_US"}}});
  // The prompt stays open for 100 ms, so the cancel sent after 50 ms arrives before it is
  // answered.
  setenv("TAVRIN_TEST_SPEECH_PROMPT_MS", "100", 1);
  for (const bool refuse : {false, true}) {
    if (refuse) setenv("TAVRIN_MICROPHONE_ACCESS", "no", 1);
    std::string reply;
    // The call holds its thread until there is a reply, and the reply needs the main queue, so
    // this thread has to stay free to run it.
    std::thread caller([&] {
      char* text = speech_request(R"({"operation":"start","sessionId":"s1","locale":"en-US","onDevice":false})");
      reply = text;
      tavrin_cloudkit_free(text);
    });
    pump_for(50ms);
    EXPECT_EQ(perform("cancel"), ordered_json::object());
    pump_until([&] { return !reply.empty(); });
    caller.join();
    // A refusal takes precedence: if the microphone is denied, start reports that even though the
    // session was cancelled in the meantime.
    EXPECT_EQ(reply, refuse ? R"({"error":"permission-denied"})" : R"({"error":"cancelled"})");
  }
}

TEST_F(DictationBridgeTest, ExportedFunctionReadsTheRequestLeniently) {
  struct Case {
    const char* request;
    const char* reply;  // nullptr: no reply
  };
  // Without a text operation there is no reply at all. A session id of the wrong type is tolerated
  // and simply matches no session, and an unknown operation gets an empty object.
  const Case cases[] = {
      {"not json", nullptr},
      {"[1]", nullptr},
      {R"({"sessionId":"s1"})", nullptr},
      {R"({"operation":7})", nullptr},
      {R"({"operation":"poll","sessionId":5})", R"([{"type":"error","code":"cancelled"},{"type":"end"}])"},
      {R"({"operation":"nonsense"})", "{}"},
  };
  for (const auto& c : cases) {
    char* text = nullptr;
    std::thread caller([&] { text = tavrin_speech_request(c.request); });
    // A null reply looks the same as one still on its way, so these cases run the queue for the
    // full 300 ms before joining.
    pump_until([&] { return caller.joinable() && text != nullptr; }, 300ms);
    caller.join();
    if (c.reply == nullptr) {
      EXPECT_EQ(text, nullptr) << c.request;
    } else {
      ASSERT_NE(text, nullptr) << c.request;
      EXPECT_STREQ(text, c.reply) << c.request;
    }
    tavrin_cloudkit_free(text);
  }
}

TEST_F(DictationBridgeTest, SettingsOpenThePaneAtTheRightAnchor) {
  const auto log = dir_ / "settings.log";
  setenv("TAVRIN_TEST_SPEECH_SETTINGS_LOG", log.c_str(), 1);
  EXPECT_EQ(perform("settings", ""), ordered_json({{"opened", true}}));
  // With speech access refused, the second call opens the speech recognition pane; otherwise it is
  // the microphone pane. Both calls add their line to the same log.
  setenv("TAVRIN_SPEECH_RECOGNITION_ACCESS", "no", 1);
  EXPECT_EQ(perform("settings", ""), ordered_json({{"opened", true}}));
  std::ifstream in(log);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "privacy:Privacy_Microphone");
  EXPECT_EQ(second, "privacy:Privacy_SpeechRecognition");
}

using tavrin::platform::speech::testing::kSpokenEnglish;
using tavrin::platform::speech::testing::write_wav;

// Real recognition: the recording fed in place of the microphone.
TEST_F(DictationBridgeTest, RecognisesSpokenEnglishFromAWavFile) {
  if (!std::filesystem::exists(kSpokenEnglish)) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
  const auto wav = dir_ / "speech.wav";
  write_wav(kSpokenEnglish, wav, 16000);
  setenv("TAVRIN_TEST_SPEECH_WAV", wav.c_str(), 1);
  EXPECT_EQ(perform("inspect", ""), ordered_json::parse(R"({"available":true,"locales":["en-US"],"onDeviceLocales":["en-US"]})"));
  // Languages without a model have no recogniser.
  EXPECT_EQ(perform("start", "s1", "ko-KR"), ordered_json({{"error", "unsupported-locale"}}));
  ASSERT_EQ(perform("start", "s1", "en-US"), ordered_json::object());
  pump_for(3200ms);  // the recording plays in real time
  perform("stop");
  const auto events = poll_until_end();
  // Protects the index below: the size is unsigned, so subtracting 2 from a shorter list would
  // wrap around.
  ASSERT_GE(events.size(), 2u) << events.dump();
  // The last event is the end, so the final result is the one before it.
  const auto& last = events[events.size() - 2];
  EXPECT_EQ(last["final"], true) << events.dump();
  EXPECT_EQ(last["text"], "go forward ten meters") << events.dump();
}

// Stopping mid-phrase keeps what was heard so far as the final result.
TEST_F(DictationBridgeTest, StoppingMidPhraseKeepsWhatWasRecognised) {
  if (!std::filesystem::exists(kSpokenEnglish)) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
  const auto wav = dir_ / "speech.wav";
  write_wav(kSpokenEnglish, wav, 16000);
  setenv("TAVRIN_TEST_SPEECH_WAV", wav.c_str(), 1);
  ASSERT_EQ(perform("start", "s1", "en-US"), ordered_json::object());
  // Less than half of the 3200 ms that the test above gives the whole recording.
  pump_for(1500ms);
  perform("stop");
  const auto events = poll_until_end();
  ASSERT_GE(events.size(), 2u) << events.dump();
  const auto text = events[events.size() - 2]["text"].get<std::string>();
  // Searching backwards from position 0 can match only at the start, so this checks that the text
  // begins with "go".
  EXPECT_EQ(text.rfind("go", 0), 0u) << events.dump();
  // The last word of the phrase, which had not been played when the session was stopped.
  EXPECT_EQ(text.find("meters"), std::string::npos) << events.dump();
}

}  // namespace
}  // namespace tavrin::bridge
