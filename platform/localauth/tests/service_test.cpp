/*
 * Drives the local authentication service from scripted profiles, with no person and no prompt on
 * screen. A profile fixes the hardware state and the outcomes; the service hands out contexts, and
 * these answer preflight questions directly and evaluations through a completion. The tests follow
 * an outcome from its text form to the answer, and check how configure() replaces the profile
 * under living contexts and drops answers still pending. The last test reads a profile from
 * environment variables, which count in test builds only.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "platform/localauth/service.h"

namespace tavrin::platform::localauth {
namespace {

using namespace std::chrono_literals;

// Collects one answer and the thread it arrived on.
struct Catcher {
  // The promise must be declared before the future, since members are initialised in that order
  // and the future is taken from the promise.
  std::promise<std::pair<Answer, std::thread::id>> promise;
  std::future<std::pair<Answer, std::thread::id>> future = promise.get_future();
  // The completion keeps a pointer to this object, so the catcher must stay in place until the
  // answer comes. It takes one answer; a second would make set_value throw.
  Completion completion() {
    return [this](Answer a) { promise.set_value({std::move(a), std::this_thread::get_id()}); };
  }
};

TEST(OutcomeText, ParsesEachFormAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool parses;
    Outcome::Kind kind;
    std::int64_t code;
    const char* message;
    int delay_ms;
  };
  // The optional delay comes first, then the kind, then a code and a message. "error:-2" gets a
  // standard message for its code, while "error:-6:No sensor: none" keeps the later colon in its
  // message. A missing or non-numeric code, a negative delay, an unknown word and empty text are
  // refused.
  const Case cases[] = {
      {"success", true, Outcome::Kind::Success, 0, "", 0},
      {"failure", true, Outcome::Kind::Failure, 0, "", 0},
      {"never", true, Outcome::Kind::NeverAnswers, 0, "", 0},
      {"no-result", true, Outcome::Kind::NoResult, 0, "", 0},
      {"error:-2", true, Outcome::Kind::Error, -2, "Authentication was canceled by the user.", 0},
      {"error:-6:No sensor: none", true, Outcome::Kind::Error, -6, "No sensor: none", 0},
      {"250ms success", true, Outcome::Kind::Success, 0, "", 250},
      {"error:", false, {}, 0, "", 0},
      {"error:x:text", false, {}, 0, "", 0},
      {"-5ms success", false, {}, 0, "", 0},
      {"maybe", false, {}, 0, "", 0},
      {"", false, {}, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto outcome = parse_outcome(c.text);
    ASSERT_EQ(outcome.has_value(), c.parses);
    // A refused text leaves nothing to look at, and reading the empty optional would be undefined.
    if (!c.parses) continue;
    EXPECT_EQ(outcome->kind, c.kind);
    EXPECT_EQ(outcome->delay, std::chrono::milliseconds(c.delay_ms));
    if (c.kind == Outcome::Kind::Error) {
      EXPECT_EQ(outcome->error.code, c.code);
      EXPECT_EQ(outcome->error.message, c.message);
    }
  }
}

TEST(Preflight, FollowsTheHardwareProfile) {
  struct Case {
    Hardware hardware;
    bool passcode;
    std::int64_t policy;
    bool can;
    std::int64_t code;
  };
  // A missing sensor stops biometrics but not device_owner, which can still use the passcode.
  // Without a passcode even a ready sensor is refused, and the companion policy is refused
  // although the sensor is ready.
  const Case cases[] = {
      {Hardware::Ready, true, policies::biometrics, true, 0},
      {Hardware::NoSensor, true, policies::biometrics, false, codes::biometry_not_available},
      {Hardware::NotEnrolled, true, policies::biometrics, false, codes::biometry_not_enrolled},
      {Hardware::LockedOut, true, policies::biometrics_or_companion, false, codes::biometry_lockout},
      {Hardware::NoSensor, true, policies::device_owner, true, 0},
      {Hardware::Ready, false, policies::biometrics, false, codes::passcode_not_set},
      {Hardware::Ready, true, policies::companion, false, codes::companion_not_available},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.hardware) * 100 + c.policy);
    Profile profile;
    profile.hardware = c.hardware;
    profile.passcode_set = c.passcode;
    Service service(profile);
    Preflight answer = service.new_context()->can_evaluate_policy(c.policy);
    EXPECT_EQ(answer.can_evaluate, c.can);
    // A missing error reads as 0, so the rows that can evaluate also prove that no error was
    // given.
    EXPECT_EQ(answer.error ? answer.error->code : 0, c.code);
  }
}

TEST(Preflight, ScriptedAnswerWinsAndBiometryTypeFollowsTheSensor) {
  Profile profile;
  // The default hardware would allow biometrics, so this refusal can only come from the script.
  profile.preflight = Outcome::fails_with(codes::user_cancel);
  Service service(profile);
  auto context = service.new_context();
  Preflight answer = context->can_evaluate_policy(policies::biometrics);
  EXPECT_FALSE(answer.can_evaluate);
  EXPECT_EQ(answer.error->code, codes::user_cancel);
  EXPECT_EQ(context->biometry_type(), 1);

  profile = Profile{};
  profile.hardware = Hardware::NoSensor;
  // The existing context sees the new profile at once: its type drops from 1 to 0 with the sensor.
  service.configure(profile);
  EXPECT_EQ(context->biometry_type(), 0);
  // The hardware is still NoSensor here, so an explicit type wins over the one derived from the
  // sensor.
  profile.biometry_type = 4;
  service.configure(profile);
  EXPECT_EQ(context->biometry_type(), 4);
}

TEST(Evaluation, AnswersInScriptOrderOffTheCallingThreadAndRepeatsTheLast) {
  Profile profile;
  // Four outcomes serve five evaluations, so the fifth must repeat no_result.
  profile.evaluations = {Outcome::success(), Outcome::failure(), Outcome::fails_with(-1, "no match"),
                         Outcome::no_result()};
  Service service(profile);
  auto context = service.new_context();
  context->set_localized_cancel_title("Not now");
  std::vector<Answer> answers;
  for (int i = 0; i < 5; ++i) {
    Catcher catcher;
    context->evaluate_policy(policies::biometrics, "Unlock Tavrin", catcher.completion());
    auto [answer, thread] = catcher.future.get();
    EXPECT_NE(thread, std::this_thread::get_id());
    answers.push_back(answer);
  }
  EXPECT_EQ(answers[0].value, std::optional<bool>(true));
  // A failure is the value false without an error, whereas no_result has neither value nor error;
  // callers have to tell the two apart.
  EXPECT_EQ(answers[1].value, std::optional<bool>(false));
  EXPECT_FALSE(answers[1].error);
  EXPECT_EQ(answers[2].error->code, -1);
  EXPECT_EQ(answers[2].error->message, "no match");
  for (const Answer& a : {answers[3], answers[4]}) {
    EXPECT_FALSE(a.value);
    EXPECT_FALSE(a.error);
  }
  auto prompts = service.prompts();
  // Each evaluation is recorded, the repeated one included, together with the reason and the
  // titles set on its context.
  ASSERT_EQ(prompts.size(), 5u);
  EXPECT_EQ(prompts[0].reason, "Unlock Tavrin");
  EXPECT_EQ(prompts[0].cancel_title, std::optional<std::string>("Not now"));
}

TEST(Evaluation, RefusedHardwareAnswersAtOnceWithoutAPrompt) {
  Profile profile;
  profile.hardware = Hardware::NotEnrolled;
  // The scripted success must not be used: the hardware check comes first and answers with its own
  // error.
  profile.evaluations = {Outcome::success()};
  Service service(profile);
  Catcher catcher;
  service.new_context()->evaluate_policy(policies::biometrics, "Unlock", catcher.completion());
  EXPECT_EQ(catcher.future.get().first.error->code, codes::biometry_not_enrolled);
  EXPECT_TRUE(service.prompts().empty());
}

TEST(Evaluation, UnansweredPromptKeepsItsContextUntilReset) {
  Profile profile;
  profile.evaluations = {Outcome::never_answers()};
  Service service(profile);
  bool called = false;
  {
    auto context = service.new_context();
    // The context goes out of scope right after this call, so only the pending evaluation can keep
    // it alive.
    context->evaluate_policy(policies::biometrics, "Unlock", [&](Answer) { called = true; });
  }
  EXPECT_EQ(service.live_contexts(), 1);  // the owner let go; the pending prompt still holds it
  // A new profile drops the pending evaluation without answering it, which releases the last hold
  // on the context.
  service.configure(Profile{});
  EXPECT_EQ(service.live_contexts(), 0);
  EXPECT_FALSE(called);
}

TEST(Evaluation, DelayedAnswerArrivesLateAndResetDropsOneStillWaiting) {
  Profile profile;
  profile.evaluations = {Outcome::success().after(50ms)};
  Service service(profile);
  auto context = service.new_context();
  Catcher catcher;
  auto started = std::chrono::steady_clock::now();
  context->evaluate_policy(policies::biometrics, "Unlock", catcher.completion());
  EXPECT_EQ(catcher.future.get().first.value, std::optional<bool>(true));
  // Only the lower bound is checked, because a busy machine may deliver the answer later than
  // 50ms.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);

  profile.evaluations = {Outcome::success().after(10s)};
  service.configure(profile);
  // Atomic because completions arrive on another thread than this one.
  std::atomic<bool> called{false};
  context->evaluate_policy(policies::biometrics, "Unlock", [&](Answer) { called = true; });
  started = std::chrono::steady_clock::now();
  service.configure(Profile{});
  // Staying well below the 10s delay shows that configure() cuts the wait short instead of sitting
  // it out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_FALSE(called);
}

TEST(Service, RefusesContextsWhenScriptedTo) {
  Profile profile;
  profile.contexts_available = false;
  Service service(profile);
  EXPECT_EQ(service.new_context(), nullptr);
}

TEST(Environment, ScriptsTheProfileInTestBuildsOnly) {
  const std::pair<const char*, const char*> vars[] = {
      {"TAVRIN_LOCALAUTH_HARDWARE", "locked-out"},
      {"TAVRIN_LOCALAUTH_PASSCODE", "unset"},
      {"TAVRIN_LOCALAUTH_BIOMETRY", "2"},
      {"TAVRIN_LOCALAUTH_SYSTEM", "13"},
      {"TAVRIN_LOCALAUTH_PREFLIGHT", "error:-2"},
      {"TAVRIN_LOCALAUTH_OUTCOMES", "success;bogus;100ms error:-1:No match; here"},
      {"TAVRIN_LOCALAUTH_CONTEXTS", "fail"},
      {"TAVRIN_LOCALAUTH_WAIT_MS", "250"},
      {"TAVRIN_LOCALAUTH_PROMPT_LOG", "/tmp/prompts.jsonl"},
  };
  // The last argument makes setenv replace a value already present in the environment.
  for (auto [name, value] : vars) setenv(name, value, 1);
  Profile profile = profile_from_environment();
  // Cleared before the checks, so a failed assertion that ends the test early can't leave them set
  // for later tests.
  for (auto [name, value] : vars) unsetenv(name);
#if TAVRIN_TEST_BUILD
  EXPECT_EQ(profile.hardware, Hardware::LockedOut);
  EXPECT_FALSE(profile.passcode_set);
  EXPECT_EQ(profile.biometry_type, std::optional<std::int64_t>(2));
  EXPECT_EQ(profile.system_major, 13);
  ASSERT_TRUE(profile.preflight);
  EXPECT_EQ(profile.preflight->error.code, -2);
  // The semicolons give four items; "bogus" and " here" don't parse, which leaves the success and
  // the delayed error.
  ASSERT_EQ(profile.evaluations.size(), 2u);  // the item that does not parse is skipped
  EXPECT_EQ(profile.evaluations[1].error.message, "No match");  // ";" ends an item
  EXPECT_EQ(profile.evaluations[1].delay, 100ms);
  EXPECT_FALSE(profile.contexts_available);
  EXPECT_EQ(profile.wait_limit, std::optional<std::chrono::milliseconds>(250ms));
  EXPECT_EQ(profile.prompt_log, "/tmp/prompts.jsonl");
#else
  // The same variables were set, yet this build must come out with the defaults.
  EXPECT_EQ(profile.hardware, Hardware::Ready);
  EXPECT_TRUE(profile.evaluations.empty());
  EXPECT_FALSE(profile.wait_limit);
#endif
}

}  // namespace
}  // namespace tavrin::platform::localauth
