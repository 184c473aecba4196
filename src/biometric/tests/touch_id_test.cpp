// The Touch ID commands over the scripted platform: their reason tables, log lines and arguments.

#include <gtest/gtest.h>

#include <thread>

#include "platform/localauth/service.h"
#include "biometric/authenticate_biometric.h"
#include "biometric/biometric_availability.h"

namespace tavrin::biometric {
namespace {

using namespace std::chrono_literals;
namespace la = tavrin::platform::localauth;

la::Service& platform() { return la::Service::shared(); }

struct Answered {
  std::string json;
  std::string log;
};

// The record as compact JSON, and what was written to standard error meanwhile.
template <class Body>
Answered run(Body body) {
  ::testing::internal::CaptureStderr();
  // The overload of to_json is picked by the record's type, which lets one template serve both
  // commands.
  std::string json = to_json(body()).dump();
  // Collecting the text also ends the capture, so it has to happen before another run starts one.
  return {json, ::testing::internal::GetCapturedStderr()};
}

Answered availability() { return run(check_biometric_availability); }

Answered authenticate(const std::string& reason = "Unlock your library", const std::string& cancel = "Use password") {
  return run([&] { return authenticate_with_biometrics(reason, cancel); });
}

class TouchIdCommands : public ::testing::Test {
 protected:
  // Puts the default profile back, so a scripted refusal does not reach the next test.
  void TearDown() override { platform().configure(la::Profile{}); }
};

constexpr const char* kAvailable = R"({"available":true,"kinds":["fingerprint"],"reason":null})";

TEST_F(TouchIdCommands, AvailabilityMapsEachPreflightAnswer) {
  struct Case {
    const char* what;
    // Empty means that no answer is scripted; the default platform then reports Touch ID as ready.
    std::optional<la::Outcome> preflight;
    std::int64_t biometry;
    std::string json;
    bool logged;
  };
  // Refusals that come with an error still list the fingerprint; the row for a plain false expects
  // an empty list instead.
  auto refused = [](const char* reason) {
    return std::string(R"({"available":false,"kinds":["fingerprint"],"reason":")") + reason + "\"}";
  };
  // Codes without a reason of their own, such as -10, -11, -14 and -77, expect the default
  // "not-available".
  const Case cases[] = {
      {"ready", std::nullopt, 1, kAvailable, false},
      {"false without an error", la::Outcome::failure(), 1,
       R"({"available":false,"kinds":[],"reason":"not-available"})", false},
      {"authentication failed", la::Outcome::fails_with(-1), 1, refused("failed"), true},
      // A cancel on a Touch ID computer still offers the prompt; on any other it is "cancelled".
      {"user cancel, Touch ID", la::Outcome::fails_with(-2), 1, kAvailable, true},
      {"fallback, Touch ID", la::Outcome::fails_with(-3), 1, kAvailable, true},
      {"system cancel, Touch ID", la::Outcome::fails_with(-4), 1, kAvailable, true},
      {"app cancel, Touch ID", la::Outcome::fails_with(-9), 1, kAvailable, true},
      {"system cancel, no biometry", la::Outcome::fails_with(-4), 0, refused("cancelled"), true},
      {"app cancel, Face ID", la::Outcome::fails_with(-9), 2, refused("cancelled"), true},
      {"passcode", la::Outcome::fails_with(-5), 1, refused("passcode-not-set"), true},
      {"no sensor", la::Outcome::fails_with(-6), 0, refused("missing-hardware"), true},
      {"not enrolled", la::Outcome::fails_with(-7), 1, refused("not-enrolled"), true},
      {"lockout", la::Outcome::fails_with(-8), 1, refused("lockout"), true},
      {"invalid context", la::Outcome::fails_with(-10), 1, refused("not-available"), true},
      {"companion", la::Outcome::fails_with(-11), 1, refused("not-available"), true},
      {"not paired", la::Outcome::fails_with(-12), 1, refused("disconnected"), true},
      {"disconnected", la::Outcome::fails_with(-13), 1, refused("disconnected"), true},
      {"dimensions", la::Outcome::fails_with(-14), 1, refused("not-available"), true},
      {"not interactive", la::Outcome::fails_with(-1004), 1, refused("not-interactive"), true},
      {"unknown code", la::Outcome::fails_with(-77, "odd"), 1, refused("not-available"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    la::Profile profile;
    profile.preflight = c.preflight;
    profile.biometry_type = c.biometry;
    platform().configure(profile);
    Answered a = availability();
    EXPECT_EQ(a.json, c.json);
    if (c.logged) {
      // Each row marked as logged scripts an error, so the optional holds a value here.
      const std::int64_t code = c.preflight->error.code;
      EXPECT_EQ(a.log, "Touch ID availability: " + c.preflight->error.message + " (code " + std::to_string(code) + ")\n");
    } else {
      // A ready answer and a plain false raise no error, so standard error must stay empty.
      EXPECT_EQ(a.log, "");
    }
  }
}

TEST_F(TouchIdCommands, AvailabilityOfARealRefusalAndOfNoContextAtAll) {
  la::Profile profile;
  // No preflight is scripted: the refusal follows from the hardware setting, and describe(-6)
  // supplies the text expected in the log.
  profile.hardware = la::Hardware::NoSensor;
  platform().configure(profile);
  Answered no_sensor = availability();
  EXPECT_EQ(no_sensor.json, R"({"available":false,"kinds":["fingerprint"],"reason":"missing-hardware"})");
  EXPECT_EQ(no_sensor.log, "Touch ID availability: " + la::describe(-6) + " (code -6)\n");

  // Starts again from the defaults, so the missing sensor does not carry over into the case
  // without a context.
  profile = la::Profile{};
  profile.contexts_available = false;
  platform().configure(profile);
  Answered none = availability();
  // The reason is the same as for the missing sensor above; the empty kinds and the silent log
  // tell the two apart.
  EXPECT_EQ(none.json, R"({"available":false,"kinds":[],"reason":"missing-hardware"})");
  EXPECT_EQ(none.log, "");
}

TEST_F(TouchIdCommands, AuthenticationMapsEachOutcome) {
  struct Case {
    la::Outcome outcome;
    const char* reason;  // nullptr: success
  };
  const Case cases[] = {
      {la::Outcome::success(), nullptr},
      {la::Outcome::failure(), "failed"},
      {la::Outcome::fails_with(-1), "failed"},
      {la::Outcome::fails_with(-2), "cancelled"},
      {la::Outcome::fails_with(-3), "cancelled"},
      {la::Outcome::fails_with(-4), "cancelled"},
      {la::Outcome::fails_with(-9), "cancelled"},
      {la::Outcome::fails_with(-5), "passcode-not-set"},
      {la::Outcome::fails_with(-6), "missing-hardware"},
      {la::Outcome::fails_with(-7), "not-enrolled"},
      {la::Outcome::fails_with(-8), "lockout"},
      {la::Outcome::fails_with(-10), "not-available"},
      {la::Outcome::fails_with(-11), "not-available"},
      {la::Outcome::fails_with(-12), "disconnected"},
      {la::Outcome::fails_with(-13), "disconnected"},
      {la::Outcome::fails_with(-14), "not-available"},
      {la::Outcome::fails_with(-1004), "not-interactive"},
      {la::Outcome::fails_with(-10002, "bridge"), "not-available"},
      {la::Outcome::fails_with(-31, "other"), "not-available"},
      {la::Outcome::no_result(), "not-available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason ? c.reason : "success");
    la::Profile profile;
    profile.biometry_type = 1;  // Touch ID: a cancel is still "cancelled" here
    // One outcome is enough, since each row opens a single prompt after its own configure call.
    profile.evaluations = {c.outcome};
    platform().configure(profile);
    Answered a = authenticate();
    if (c.reason == nullptr) {
      EXPECT_EQ(a.json, R"({"success":true,"reason":null})");
    } else {
      EXPECT_EQ(a.json, std::string(R"({"success":false,"reason":")") + c.reason + "\"}");
    }
    // Only an error or a missing result throws, and the log line is written in the catch. So
    // failure() and code -1 both answer "failed", but just the second one logs.
    const bool logged = c.outcome.kind == la::Outcome::Kind::Error || c.outcome.kind == la::Outcome::Kind::NoResult;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(a.log.rfind("Touch ID authentication: ", 0) == 0, logged) << a.log;
  }
  EXPECT_EQ(platform().prompts().size(), 1u);  // configure forgets earlier prompts; the last one showed
}

TEST_F(TouchIdCommands, UnansweredPromptEndsAsNotAvailableAfterTheWait) {
#if !TAVRIN_TEST_BUILD
  GTEST_SKIP() << "the wait is shortened only in test builds";
#endif
  la::Profile profile;
  // The prompt gets no answer, so this limit is what ends the call. The timeout arrives as an
  // error that is not a cancel, hence "not-available" and not "cancelled".
  profile.wait_limit = 200ms;
  profile.evaluations = {la::Outcome::never_answers()};
  platform().configure(profile);
  Answered a = authenticate();
  EXPECT_EQ(a.json, R"({"success":false,"reason":"not-available"})");
  EXPECT_EQ(a.log, "Touch ID authentication: LocalAuthentication operation timed out (code -10001)\n");
}

TEST_F(TouchIdCommands, BadReasonsAreRefusedWithoutAPromptAndBadCancelLabelsFallBackToTheDefault) {
  la::Profile profile;
  // A success is scripted so that a bad reason which did reach the prompt would show up as success
  // true.
  profile.evaluations = {la::Outcome::success()};
  platform().configure(profile);
  Answered empty = authenticate("");
  EXPECT_EQ(empty.json, R"({"success":false,"reason":"not-available"})");
  EXPECT_EQ(empty.log, "Touch ID authentication: localized reason must not be empty (code -10000)\n");
  // The explicit length keeps the NUL and what follows: 6 letters, the NUL and 3 letters make 10.
  // Without it the string would end at "Unlock".
  Answered nul = authenticate(std::string("Unlock\0now", 10));
  EXPECT_EQ(nul.json, R"({"success":false,"reason":"not-available"})");
  EXPECT_EQ(nul.log,
            "Touch ID authentication: strings passed to `LocalAuthentication` must not contain interior NUL bytes "
            "(code -10000)\n");
  // Checked before the calls below, because prompts add up until the next configure call.
  EXPECT_TRUE(platform().prompts().empty());

  // The title with a NUL is refused and that error is swallowed, so the prompt still opens. An
  // empty title is accepted and arrives as an empty string, not as the default.
  EXPECT_EQ(authenticate("Unlock", std::string("No\0thanks", 9)).json,
            R"({"success":true,"reason":null})");
  EXPECT_EQ(authenticate("Unlock", "").json, R"({"success":true,"reason":null})");
  auto prompts = platform().prompts();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].cancel_title, std::nullopt);  // the default title
  EXPECT_EQ(prompts[1].cancel_title, std::optional<std::string>(""));
}

TEST_F(TouchIdCommands, AuthenticationWithoutAContextIsNotAvailableWithoutALogLine) {
  la::Profile profile;
  // The availability command answers "missing-hardware" for this same profile; the prompt command
  // reports "not-available".
  profile.contexts_available = false;
  platform().configure(profile);
  Answered a = authenticate();
  EXPECT_EQ(a.json, R"({"success":false,"reason":"not-available"})");
  // The call returns before the evaluation, whose catch is the one that logs.
  EXPECT_EQ(a.log, "");
}

TEST_F(TouchIdCommands, ConcurrentCallsEachUseAndReleaseTheirOwnContext) {
  la::Profile profile;
  // The delay keeps each prompt open for a while, so the four calls can overlap.
  profile.evaluations = {la::Outcome::success().after(50ms)};
  platform().configure(profile);
  // Sized before the threads start: each thread writes its own element, so no lock is needed and
  // nothing is reallocated under them.
  std::vector<std::string> answers(4);
  std::vector<std::thread> callers;
  // The index is captured by value because the loop changes it while earlier threads are still
  // running.
  for (std::size_t i = 0; i < answers.size(); ++i)
    callers.emplace_back(
        [&, i] { answers[i] = to_json(authenticate_with_biometrics("Call " + std::to_string(i), "Cancel")).dump(); });
  // The answers may be read only after every thread has been joined.
  for (std::thread& t : callers) t.join();
  for (const std::string& a : answers) EXPECT_EQ(a, R"({"success":true,"reason":null})");
  EXPECT_EQ(platform().prompts().size(), 4u);
  // Polls up to 1000 times, at least 1 ms apart, to allow for contexts released shortly after
  // their callers return; a leaked one still fails the check below.
  for (int i = 0; i < 1000 && platform().live_contexts() != 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(platform().live_contexts(), 0);
}

}  // namespace
}  // namespace tavrin::biometric
