// The context functions over the scripted platform: preflight, evaluation, waits, biometry, release.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/local_authentication.h"
#include "scripted_platform.h"

namespace tavrin::la_bridge {
namespace {

using namespace std::chrono_literals;
using testing_support::ScriptedPlatform;
namespace la = tavrin::platform::localauth;

// Each test scripts the platform's answers, makes contexts through the bridge and checks what
// comes back over the C boundary. Tests release their own contexts, because the fixture does not
// track them.
class BridgeContext : public ScriptedPlatform {
 protected:
  void script(la::Profile profile) { platform().configure(std::move(profile)); }

  // Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
  // returns one. On failure the caller gets null.
  void* new_context() {
    void* context = nullptr;
    EXPECT_EQ(la_context_new(&context, nullptr), 0);
    return context;
  }

  struct Evaluation {
    std::int32_t status;
    std::uint8_t success;
    std::string error;
  };
  // Runs one evaluation with policy 1 and copies the error text before freeing it, so tests own
  // nothing afterwards.
  static Evaluation evaluate(void* context, const char* reason = "Unlock your library") {
    // 0xAB is neither 0 nor 1, so a test that finds it later knows the call left the success
    // output alone.
    Evaluation e{0, 0xAB, ""};
    char* error = nullptr;
    e.status = la_context_evaluate_policy(context, 1, reason, &e.success, &error);
    if (error != nullptr) e.error = error;
    std::free(error);
    return e;
  }
};

// A refusal is an answer, not a failed call: with no sensor the status is 0, while the outputs
// hold 0 and -6.
TEST_F(BridgeContext, PreflightReportsRefusalsThroughItsOutputsWithStatusZero) {
  struct Case {
    la::Hardware hardware;
    std::uint8_t can;
    std::int32_t code;
  };
  for (const Case& c : {Case{la::Hardware::Ready, 1, 0}, Case{la::Hardware::NoSensor, 0, -6},
                        Case{la::Hardware::NotEnrolled, 0, -7}, Case{la::Hardware::LockedOut, 0, -8}}) {
    SCOPED_TRACE(c.code);
    la::Profile profile;
    profile.hardware = c.hardware;
    script(profile);
    void* context = new_context();
    std::uint8_t can = 0xAB;
    std::int32_t code = 0x5EED;
    // An invalid address that the call must overwrite, with null on success; otherwise the free
    // below would act on it.
    char* message = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(la_context_can_evaluate_policy(context, 1, &can, &code, &message, nullptr), 0);
    EXPECT_EQ(can, c.can);
    EXPECT_EQ(code, c.code);
    if (c.code == 0) EXPECT_EQ(message, nullptr);
    else EXPECT_STREQ(message, la::describe(c.code).c_str());
    std::free(message);
    // Without a message pointer: the same code, nothing allocated.
    EXPECT_EQ(la_context_can_evaluate_policy(context, 1, &can, &code, nullptr, nullptr), 0);
    EXPECT_EQ(code, c.code);
    la_context_release(context);
  }
}

// An answer of false still completes the evaluation, so it gives status 0 and success 0. When the
// platform reports an error or no result, the status carries it and the success byte keeps its
// 0xAB.
TEST_F(BridgeContext, EvaluationTurnsEachPlatformAnswerIntoAStatus) {
  struct Case {
    const char* what;
    la::Outcome outcome;
    std::int32_t status;
    std::uint8_t success;
    std::string error;
  };
  const Case cases[] = {
      {"success", la::Outcome::success(), 0, 1, ""},
      {"answered false", la::Outcome::failure(), 0, 0, ""},
      {"user cancel", la::Outcome::fails_with(-2, "Canceled by the person."), -2, 0xAB, "Canceled by the person."},
      {"not interactive", la::Outcome::fails_with(-1004), -1004, 0xAB, la::describe(-1004)},
      {"no result", la::Outcome::no_result(), LA_STATUS_UNKNOWN, 0xAB,
       "LocalAuthentication operation completed without a result"},
      // A code that would be cut to 0 (success) or to another code is reported as unknown.
      {"code beyond 32 bits", la::Outcome::fails_with(std::int64_t{1} << 32, "huge"), LA_STATUS_UNKNOWN, 0xAB,
       "huge"},
      {"code 0 with an error", la::Outcome::fails_with(0, "odd"), LA_STATUS_UNKNOWN, 0xAB, "odd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    la::Profile profile;
    // Holds a single outcome, which is enough because each pass evaluates once on a freshly
    // scripted platform.
    profile.evaluations = {c.outcome};
    script(profile);
    void* context = new_context();
    Evaluation e = evaluate(context);
    EXPECT_EQ(e.status, c.status);
    EXPECT_EQ(e.success, c.success);
    EXPECT_EQ(e.error, c.error);
    la_context_release(context);
  }
}

// Both strings hold bytes that are not UTF-8. 0xC3 opens a two-byte sequence but a space follows,
// so that one byte becomes U+FFFD and the space survives. The space also ends the hex escape in
// the source.
TEST_F(BridgeContext, EvaluationShowsTheReasonAsValidTextWithTheContextsCancelTitle) {
  void* context = new_context();
  ASSERT_EQ(la_context_set_localized_cancel_title(context, "Type \xFF password", nullptr), 0);
  EXPECT_EQ(evaluate(context, "Unlock \xC3 library").status, 0);
  auto prompts = platform().prompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].policy, 1);
  EXPECT_EQ(prompts[0].reason, "Unlock \xEF\xBF\xBD library");
  EXPECT_EQ(prompts[0].cancel_title, std::optional<std::string>("Type \xEF\xBF\xBD password"));
  la_context_release(context);
}

TEST_F(BridgeContext, UnansweredEvaluationTimesOutAfterTheWaitAndALateAnswerIsDropped) {
#if !TAVRIN_TEST_BUILD
  // Returns from the test here, so the rest is compiled in other builds but does not run.
  GTEST_SKIP() << "the wait is shortened only in test builds";
#endif
  la::Profile profile;
  profile.wait_limit = 300ms;
  profile.evaluations = {la::Outcome::never_answers()};
  script(profile);
  void* context = new_context();
  auto started = std::chrono::steady_clock::now();
  Evaluation e = evaluate(context);
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(e.status, LA_STATUS_TIMED_OUT);
  EXPECT_EQ(e.error, "LocalAuthentication operation timed out");
  EXPECT_EQ(e.success, 0xAB);
  // The lower bound shows that the call really waited for the scripted limit; the upper one is
  // loose so that a slow machine does not fail the test.
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 10s);
  EXPECT_EQ(platform().prompts().size(), 1u);  // the prompt was shown and may still be up

  // An answer that arrives after the time-out reaches nobody; the next evaluation gets its own.
  profile.evaluations = {la::Outcome::success().after(600ms), la::Outcome::success()};
  // The profile still has the 300ms limit, so the first call gives up well before its 600ms
  // answer, and the second takes the immediate success.
  script(profile);
  EXPECT_EQ(evaluate(context).status, LA_STATUS_TIMED_OUT);
  Evaluation next = evaluate(context);
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.success, 1);
  la_context_release(context);
}

// The evaluation must hold its own reference to the context, because releasing the handle drops
// only the caller's.
TEST_F(BridgeContext, ReleasingDuringAnEvaluationKeepsTheContextUntilItAnswers) {
  la::Profile profile;
  profile.evaluations = {la::Outcome::success().after(200ms)};
  script(profile);
  void* context = new_context();
  Evaluation result{};
  // Evaluates on a second thread, since the call blocks until the answer comes. The loop below
  // waits for the prompt, so the release lands while the evaluation is under way, within its 200ms
  // delay.
  std::thread waiter([&] { result = evaluate(context); });
  while (platform().prompts().empty()) std::this_thread::sleep_for(1ms);
  la_context_release(context);
  EXPECT_EQ(platform().live_contexts(), 1);
  // The result is written by the other thread and may be read only after this join.
  waiter.join();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.success, 1);
  // The worker drops its reference just after answering.
  for (int i = 0; i < 1000 && platform().live_contexts() != 0; ++i) std::this_thread::sleep_for(1ms);
  // The loop above gives up after 1000 sleeps, so a context that is never dropped fails here
  // instead of hanging the test.
  EXPECT_EQ(platform().live_contexts(), 0);
}

TEST_F(BridgeContext, EachHandleIsReleasedOnceByAnyReleaseFunction) {
  // Handles are counted relative to this value, so any that already exist do not disturb the test.
  const std::size_t before = live_handles();
  void* a = new_context();
  void* b = new_context();
  EXPECT_EQ(live_handles(), before + 2);
  EXPECT_EQ(platform().live_contexts(), 2);
  la_context_release(a);
  la_context_release(a);  // no longer a handle: ignored, never freed twice
  la_context_release(nullptr);
  EXPECT_EQ(platform().live_contexts(), 1);
  la_secret_release(b);  // a release function of another class still releases it
  EXPECT_EQ(platform().live_contexts(), 0);
  EXPECT_EQ(live_handles(), before);
}

// Kind 4 depends on the system: version 14 reports it and 13 gives 0. Kinds outside the known
// ones, negative values and values beyond 32 bits also read as 0, with status 0 and not an error.
TEST_F(BridgeContext, BiometryTypeReportsOnlyKindsTheSystemKnows) {
  struct Case {
    std::int64_t raw;
    int system;
    std::int32_t reported;
  };
  const Case cases[] = {{0, 15, 0}, {1, 15, 1}, {2, 15, 2}, {3, 15, 0}, {4, 15, 4},
                        {4, 14, 4}, {4, 13, 0}, {5, 15, 0}, {-1, 15, 0}, {std::int64_t{1} << 33, 15, 0}};
  for (const Case& c : cases) {
    // Joins both inputs into one number for the failure message: kind 4 on system 13 shows as 413.
    SCOPED_TRACE(c.raw * 100 + c.system);
    la::Profile profile;
    profile.biometry_type = c.raw;
    profile.system_major = c.system;
    script(profile);
    void* context = new_context();
    std::int32_t type = -99;
    EXPECT_EQ(la_context_get_biometry_type(context, &type, nullptr), 0);
    EXPECT_EQ(type, c.reported);
    la_context_release(context);
  }
}

// On failure the handle output must stay as the caller left it, so the 0x1 placed there is
// expected back, and it is not released because it was never a handle.
TEST_F(BridgeContext, ContextCreationFailureIsReported) {
  la::Profile profile;
  profile.contexts_available = false;
  script(profile);
  void* context = reinterpret_cast<void*>(0x1);
  char* error = nullptr;
  EXPECT_EQ(la_context_new(&context, &error), LA_STATUS_BRIDGE_FAILED);
  EXPECT_STREQ(error, "LAContext could not be created");
  EXPECT_EQ(context, reinterpret_cast<void*>(0x1));
  std::free(error);
}

}  // namespace
}  // namespace tavrin::la_bridge
