// The context functions beyond the application's six: their check order, prompt texts, the reuse
// window, the interaction flag, credentials, invalidation and the access-control and callback
// evaluations.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

#include "bridge_fixture.h"
#include "check_table.h"
#include "platform/localauth/access_control.h"

namespace tavrin::testing_support {
namespace {

using namespace std::chrono_literals;

// Collects the one answer of a callback variant, the thread it came on and how often it came.
struct CallbackCatcher {
  // The message is copied into a std::string inside the callback, so the test never reads the C
  // pointer after the callback has returned. "<null>" keeps a NULL message distinguishable from an
  // empty one.
  struct Answer {
    std::uint8_t ok;
    std::string message;  // "<null>" for NULL
    std::thread::id thread;
  };
  std::promise<Answer> promise;
  // This member must stay below the promise: members are initialised in declaration order, and
  // get_future() needs a constructed promise. It may be called only once per promise, so one
  // catcher serves one evaluation.
  std::future<Answer> future = promise.get_future();
  // Atomic because the callback increments it on its own thread while wait() reads it on the
  // test's thread.
  std::atomic<int> calls{0};

  // Static, so that it fits a plain C function pointer. The object travels through the user
  // pointer as a bare address, so the catcher must stay alive and in place until the callback has
  // run.
  static void callback(std::uint8_t ok, const char* message, void* user) {
    auto* self = static_cast<CallbackCatcher*>(user);
    // The post-increment yields the old count, so the first call sees 0 and fulfils the promise. A
    // second call sees 1 and is merely counted, since calling set_value twice would throw
    // std::future_error inside the callback. The surplus call then shows up in wait() as a count
    // of 2.
    if (self->calls++ == 0)
      self->promise.set_value(Answer{ok, message ? message : "<null>", std::this_thread::get_id()});
  }
  // Call this once per catcher, from the thread that started the evaluation: future.get() uses the
  // future up, and the thread comparison takes the current thread as the caller's.
  Answer wait() {
    // The checks here are EXPECT and not ASSERT because googletest's ASSERT macros return without
    // a value, which a function returning Answer does not allow.
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    Answer answer = future.get();
    std::this_thread::sleep_for(20ms);  // a second call would come now
    EXPECT_EQ(calls.load(), 1);
    // An equal id would mean the callback ran inside the starting call, on the caller's own stack.
    // A caller holding a lock across that call could then deadlock.
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    return answer;
  }
};

// An empty subclass, used to give these tests their own suite name on top of the shared fixture.
class ContextExtended : public BridgeFixture {};

// A row gives a label, the call, the expected status and the expected text. Rows with several bad
// arguments pin the order of the checks, because only the text of the earliest one may appear. For
// the access-control evaluation the rows repair one argument at a time, which fixes the order as
// output pointer, handle, null control, control of the wrong kind, null reason, empty reason.
TEST_F(ContextExtended, EachFunctionStopsAtItsFirstFailingCheck) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Must live until the table has run: ac below is a borrowed pointer into this object, and the
  // rows capture it by reference.
  auto control = platform::localauth::AccessControl::create(platform::localauth::access_flags::biometry_any);
  const void* ac = control.get();
  // A live, readable address that holds no access control, for the row that has to get past the
  // null check and fail on the kind of object.
  int not_a_control = 0;
  const std::uint8_t pin[] = {1, 2, 3};
  expect_each_fails_at_its_check({
      {"invalidate: no handle", [](Outputs&, char** e) { return la_context_invalidate(nullptr, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"invalidate: handle of another kind", [&](Outputs&, char** e) { return la_context_invalidate(right, e); },
       kInvalid, "not an `LAContext` handle"},
      {"invalidate: released handle", [&](Outputs&, char** e) { return la_context_invalidate(released, e); },
       kInvalid, "not an `LAContext` handle"},
      {"access control: everything wrong",
       [](Outputs&, char** e) { return la_context_evaluate_access_control(nullptr, nullptr, 0, nullptr, nullptr, e); },
       kInvalid, "missing output pointer for access-control evaluation"},
      {"access control: no handle",
       [](Outputs& o, char** e) {
         // The output pointer is now valid while the handle, control and reason are still null, so
         // the handle is shown to be the second check.
         return la_context_evaluate_access_control(nullptr, nullptr, 0, nullptr, &o.byte, e);
       },
       kInvalid, "missing `LAContext` handle"},
      {"access control: no control",
       [&](Outputs& o, char** e) { return la_context_evaluate_access_control(context, nullptr, 0, "", &o.byte, e); },
       kInvalid, "access control pointer must not be null"},
      {"access control: an address that is not a control",
       [&](Outputs& o, char** e) {
         // The handle, output and reason are good here, which leaves the object's kind as the one
         // thing to refuse.
         return la_context_evaluate_access_control(context, &not_a_control, 0, "Use", &o.byte, e);
       },
       kInvalid, "access control pointer is not an access control"},
      {"access control: null reason",
       [&](Outputs& o, char** e) { return la_context_evaluate_access_control(context, ac, 0, nullptr, &o.byte, e); },
       kInvalid, "localized reason must not be null"},
      {"access control: empty reason",
       [&](Outputs& o, char** e) { return la_context_evaluate_access_control(context, ac, 0, "", &o.byte, e); },
       kInvalid, "localized reason must not be empty"},
      {"fallback title: no out",
       [](Outputs&, char** e) { return la_context_get_localized_fallback_title(nullptr, nullptr, e); }, kInvalid,
       "missing output pointer for fallback title"},
      {"fallback title: no handle",
       [](Outputs& o, char** e) { return la_context_get_localized_fallback_title(nullptr, &o.text, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"set fallback title: no handle",
       [](Outputs&, char** e) { return la_context_set_localized_fallback_title(nullptr, "x", e); }, kInvalid,
       "missing `LAContext` handle"},
      {"cancel title: no out",
       [](Outputs&, char** e) { return la_context_get_localized_cancel_title(nullptr, nullptr, e); }, kInvalid,
       "missing output pointer for cancel title"},
      {"cancel title: handle of another kind",
       [&](Outputs& o, char** e) { return la_context_get_localized_cancel_title(right, &o.text, e); }, kInvalid,
       "not an `LAContext` handle"},
      {"reason: no out", [](Outputs&, char** e) { return la_context_get_localized_reason(nullptr, nullptr, e); },
       kInvalid, "missing output pointer for localized reason"},
      {"reason: no handle", [](Outputs& o, char** e) { return la_context_get_localized_reason(nullptr, &o.text, e); },
       kInvalid, "missing `LAContext` handle"},
      {"set reason: no handle, no reason",
       [](Outputs&, char** e) { return la_context_set_localized_reason(nullptr, nullptr, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"set reason: null", [&](Outputs&, char** e) { return la_context_set_localized_reason(context, nullptr, e); },
       kInvalid, "localized reason must not be null"},
      {"set reason: empty", [&](Outputs&, char** e) { return la_context_set_localized_reason(context, "", e); },
       kInvalid, "localized reason must not be empty"},
      {"reuse: no out",
       [](Outputs&, char** e) {
         // The handle is null as well, yet the text names the output: the getters in this table
         // check the output pointer before the handle.
         return la_context_get_touch_id_authentication_allowable_reuse_duration(nullptr, nullptr, e);
       },
       kInvalid, "missing output pointer for reuse duration"},
      {"reuse: no handle",
       [](Outputs& o, char** e) {
         return la_context_get_touch_id_authentication_allowable_reuse_duration(nullptr, &o.real, e);
       },
       kInvalid, "missing `LAContext` handle"},
      {"set reuse: NaN before the handle",
       [&](Outputs&, char** e) {
         // Both the value and the handle are bad, and the value is reported. This setter therefore
         // checks its value first, unlike the reason setter, whose row with a null handle and a
         // null reason reports the handle.
         return la_context_set_touch_id_authentication_allowable_reuse_duration(nullptr, nan, e);
       },
       kInvalid, "allowable reuse duration must be a finite, non-negative number"},
      {"set reuse: -1",
       [&](Outputs&, char** e) {
         return la_context_set_touch_id_authentication_allowable_reuse_duration(context, -1, e);
       },
       kInvalid, "allowable reuse duration must be a finite, non-negative number"},
      {"set reuse: +inf",
       [&](Outputs&, char** e) {
         // Infinity is not negative, so a plain "less than zero" test would let it through. This
         // row covers the finite half of the rule.
         return la_context_set_touch_id_authentication_allowable_reuse_duration(context, inf, e);
       },
       kInvalid, "allowable reuse duration must be a finite, non-negative number"},
      {"set reuse: smallest negative",
       [&](Outputs&, char** e) {
         // denorm_min() is the smallest positive double, so its negation is the negative number
         // closest to zero. Refusing it shows that the limit is exactly zero, with no tolerance.
         // Negative zero does not compare below zero and is accepted, as the reuse-window test
         // shows.
         return la_context_set_touch_id_authentication_allowable_reuse_duration(
             context, -std::numeric_limits<double>::denorm_min(), e);
       },
       kInvalid, "allowable reuse duration must be a finite, non-negative number"},
      {"set reuse: valid value, no handle",
       [&](Outputs&, char** e) {
         // The counterpart of the NaN row: 5 passes the value check, so the null handle is what
         // gets reported.
         return la_context_set_touch_id_authentication_allowable_reuse_duration(nullptr, 5, e);
       },
       kInvalid, "missing `LAContext` handle"},
      {"interaction: no out",
       [](Outputs&, char** e) { return la_context_get_interaction_not_allowed(nullptr, nullptr, e); }, kInvalid,
       "missing output pointer for interactionNotAllowed"},
      {"interaction: no handle",
       [](Outputs& o, char** e) { return la_context_get_interaction_not_allowed(nullptr, &o.byte, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"set interaction: no handle",
       [](Outputs&, char** e) { return la_context_set_interaction_not_allowed(nullptr, 1, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"credential: no result, bad handle and type",
       [&](Outputs&, char** e) { return la_context_set_credential(nullptr, pin, 3, 1, 1, nullptr, e); }, kInvalid,
       "missing output pointer for credential result"},
      {"credential: no handle, bad type",
       [&](Outputs& o, char** e) { return la_context_set_credential(nullptr, pin, 3, 1, 1, &o.byte, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"credential: type 1",
       [&](Outputs& o, char** e) { return la_context_set_credential(context, pin, 3, 1, 1, &o.byte, e); }, kInvalid,
       "unsupported credential type: 1"},
      {"credential: type -2",
       [&](Outputs& o, char** e) { return la_context_set_credential(context, pin, 3, -2, 0, &o.byte, e); },
       kInvalid, "unsupported credential type: -2"},
      {"credential query: no out",
       [](Outputs&, char** e) { return la_context_is_credential_set(nullptr, 9, nullptr, e); }, kInvalid,
       "missing output pointer for credential query"},
      {"credential query: no handle",
       [](Outputs& o, char** e) { return la_context_is_credential_set(nullptr, 9, &o.byte, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"credential query: type 5",
       [&](Outputs& o, char** e) { return la_context_is_credential_set(context, 5, &o.byte, e); }, kInvalid,
       "unsupported credential type: 5"},
  });
  // Several rows use a valid context and fail later in the argument list. An empty prompt list
  // shows that no refused call had already put a prompt on screen.
  EXPECT_TRUE(platform().prompts().empty());
}

// Follows the texts both ways: back through the getters and out into the recorded prompts. The
// cases that must stay apart are unset (NULL), set to empty, and refused.
TEST_F(ContextExtended, PromptTextsReadBackAsSetAndReachThePrompt) {
  // Generic over the getter, since the three text getters share one signature. It reads with a
  // NULL error pointer, which the calls must tolerate.
  auto read = [&](auto getter) {
    // A non-null marker that no getter would answer. With nullptr here, a getter that forgot to
    // write its output would look like one that answered NULL.
    char* text = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(getter(context, &text, nullptr), 0);
    return take_text(text);
  };
  EXPECT_EQ(read(la_context_get_localized_fallback_title), "<null>");
  EXPECT_EQ(read(la_context_get_localized_cancel_title), "<null>");
  EXPECT_EQ(read(la_context_get_localized_reason), "");  // never NULL

  ASSERT_EQ(la_context_set_localized_fallback_title(context, "", nullptr), 0);
  // An empty title is a value of its own and must not come back as NULL, which stands for "not
  // set".
  EXPECT_EQ(read(la_context_get_localized_fallback_title), "");
  // The byte 0xFF cannot occur in UTF-8. It is expected back as U+FFFD, the replacement character,
  // encoded as EF BF BD. The space after the escape matters, because a hex escape swallows any hex
  // digits that follow it.
  ASSERT_EQ(la_context_set_localized_fallback_title(context, "Type \xFF password", nullptr), 0);
  EXPECT_EQ(read(la_context_get_localized_fallback_title), "Type \xEF\xBF\xBD password");
  ASSERT_EQ(la_context_set_localized_cancel_title(context, "Later", nullptr), 0);
  EXPECT_EQ(read(la_context_get_localized_cancel_title), "Later");

  ASSERT_EQ(la_context_set_localized_reason(context, "Open the vault", nullptr), 0);
  EXPECT_EQ(la_context_set_localized_reason(context, "", nullptr), kInvalid);
  EXPECT_EQ(read(la_context_get_localized_reason), "Open the vault");  // the refused text changed nothing

  std::uint8_t success = 0;
  // Evaluated while both titles are set, so the first recorded prompt should carry them. The title
  // is cleared before the second evaluation, to show that the change reaches the next prompt.
  ASSERT_EQ(la_context_evaluate_policy(context, 1, "Unlock", &success, nullptr), 0);
  // NULL removes the title, whereas the reason setter refuses NULL.
  ASSERT_EQ(la_context_set_localized_fallback_title(context, nullptr, nullptr), 0);
  EXPECT_EQ(read(la_context_get_localized_fallback_title), "<null>");
  ASSERT_EQ(la_context_evaluate_policy(context, 1, "Unlock", &success, nullptr), 0);
  auto prompts = platform().prompts();
  // ASSERT, because the lines below index the vector and would read past its end if a prompt had
  // not been recorded.
  ASSERT_EQ(prompts.size(), 2u);
  // Comparing with a filled optional distinguishes a title that is present from one that was not
  // passed at all. The first entry still holds the old title although it was cleared later, so
  // prompts are recorded with the texts of their own time.
  EXPECT_EQ(prompts[0].fallback_title, std::optional<std::string>("Type \xEF\xBF\xBD password"));
  EXPECT_EQ(prompts[0].cancel_title, std::optional<std::string>("Later"));
  EXPECT_EQ(prompts[1].fallback_title, std::nullopt);
}

// The values are the two zeros, a fraction, and 1e9, which lies far above the maximum of 300
// checked below. It still reads back as 1e9, so the setter neither clamps nor refuses values over
// the maximum.
TEST_F(ContextExtended, ReuseWindowKeepsEveryAcceptedValueAndTheMaximumIsConstant) {
  for (double seconds : {0.0, -0.0, 12.5, 1e9}) {
    SCOPED_TRACE(seconds);
    ASSERT_EQ(la_context_set_touch_id_authentication_allowable_reuse_duration(context, seconds, nullptr), 0);
    // Starts at -1, a value the setter refuses, so a getter that wrote nothing cannot pass for one
    // of the four settings.
    double read = -1;
    ASSERT_EQ(la_context_get_touch_id_authentication_allowable_reuse_duration(context, &read, nullptr), 0);
    EXPECT_EQ(read, seconds);
    // Needed beside the equality check because -0.0 == 0.0 is true; the sign bit is what tells
    // them apart.
    EXPECT_EQ(std::signbit(read), std::signbit(seconds));  // passed on unchanged, sign of zero included
  }
  // Takes no handle and no error pointer, so it has no way to report a failure. It is called a
  // second time after the settings above to show that none of them moved it.
  const double maximum = la_context_get_touch_id_authentication_maximum_allowable_reuse_duration();
  EXPECT_EQ(maximum, 300.0);
  EXPECT_EQ(la_context_get_touch_id_authentication_maximum_allowable_reuse_duration(), maximum);
}

TEST_F(ContextExtended, InteractionNotAllowedRefusesPromptsUntilAllowedAgain) {
  // 0xAB is neither 0 nor 1, so reading 0 afterwards proves that the getter wrote the byte.
  std::uint8_t value = 0xAB;
  ASSERT_EQ(la_context_get_interaction_not_allowed(context, &value, nullptr), 0);
  EXPECT_EQ(value, 0);
  // The flag is normalised and not stored as given: 7 goes in and 1 comes out.
  ASSERT_EQ(la_context_set_interaction_not_allowed(context, 7, nullptr), 0);  // any non-zero byte
  ASSERT_EQ(la_context_get_interaction_not_allowed(context, &value, nullptr), 0);
  EXPECT_EQ(value, 1);

  std::uint8_t success = 0xAB;
  char* error = nullptr;
  // The refusal arrives as the function's own status with its description as the text. The prompt
  // list checked next must stay empty, since showing a prompt and then failing would defeat the
  // flag.
  EXPECT_EQ(la_context_evaluate_policy(context, 1, "Unlock", &success, &error), -1004);
  EXPECT_EQ(take_text(error), la::describe(-1004));
  EXPECT_TRUE(platform().prompts().empty());

  // Uses the same context on purpose: the flag is reversible, and an earlier refusal must not
  // leave the context unusable.
  ASSERT_EQ(la_context_set_interaction_not_allowed(context, 0, nullptr), 0);
  EXPECT_EQ(la_context_evaluate_policy(context, 1, "Unlock", &success, nullptr), 0);
  EXPECT_EQ(success, 1);
}

// Follows two credential types, 0 and -3, side by side, so that a change to one which leaks into
// the other is noticed. The argument after the type says whether a credential is present, and a
// null pointer does not decide that.
TEST_F(ContextExtended, CredentialsAreSetPerTypeAndClearedWithoutReadingMemory) {
  auto is_set = [&](std::int32_t type) {
    std::uint8_t value = 0xAB;
    EXPECT_EQ(la_context_is_credential_set(context, type, &value, nullptr), 0);
    return value;
  };
  EXPECT_EQ(is_set(0), 0);
  EXPECT_EQ(is_set(-3), 0);
  // Two raw bytes without a terminating zero, so the length argument has to be respected.
  const std::uint8_t password[] = {'p', 'w'};
  std::uint8_t result = 0xAB;
  ASSERT_EQ(la_context_set_credential(context, password, sizeof password, 0, 1, &result, nullptr), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(is_set(0), 1);
  EXPECT_EQ(is_set(-3), 0);
  // An empty credential is still a credential.
  ASSERT_EQ(la_context_set_credential(context, nullptr, 0, -3, 1, &result, nullptr), 0);
  // The call above passed a null pointer and length 0 but presence 1, and that counts as setting.
  // Clearing is requested through presence 0.
  EXPECT_EQ(is_set(-3), 1);
  // Presence 0 ignores the pointer and the count entirely (a bad pointer is never read).
  const auto* bogus = reinterpret_cast<const std::uint8_t*>(0x10);
  // Presence 0 with a length of 1 << 20, which is 1,048,576 bytes, at an address no process would
  // normally have mapped. An implementation that copied the bytes before looking at the presence
  // flag would most likely crash here.
  ASSERT_EQ(la_context_set_credential(context, bogus, 1u << 20, 0, 0, &result, nullptr), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(is_set(0), 0);
  // Type -3 was set before type 0 was cleared and must survive that.
  EXPECT_EQ(is_set(-3), 1);
}

TEST_F(ContextExtended, InvalidateCancelsTheRunningEvaluationAndRefusesLaterOnes) {
  la::Profile p = profile();
  // Ten seconds keep the evaluation pending long enough to be interrupted. Without the delay it
  // could succeed before invalidate is called.
  p.evaluations = {la::Outcome::success().after(10s)};
  script(p);
  // This and the message are written by the waiter thread and read after join(). The join orders
  // those accesses, so neither needs to be atomic.
  std::int32_t running = 0;
  std::string message;
  // The blocking evaluation needs a thread of its own, because the test's thread must be free to
  // call invalidate meanwhile. The loop after it waits for the prompt to be recorded, so that the
  // evaluation has really begun.
  std::thread waiter([&] {
    std::uint8_t success = 0;
    char* error = nullptr;
    running = la_context_evaluate_policy(context, 1, "Unlock", &success, &error);
    message = take_text(error);
  });
  while (platform().prompts().empty()) std::this_thread::sleep_for(1ms);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(la_context_invalidate(context, nullptr), 0);
  waiter.join();
  // Five seconds is half the scripted delay. Finishing sooner shows that invalidate ended the
  // wait, and not the scripted answer arriving.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(running, -9);
  EXPECT_EQ(message, la::describe(-9));

  std::uint8_t success = 0;
  // The interrupted evaluation reports -9, while one started after the invalidation reports -10,
  // so a caller can tell the two apart.
  EXPECT_EQ(la_context_evaluate_policy(context, 1, "Unlock", &success, nullptr), -10);
  std::uint8_t can = 0xAB;
  std::int32_t code = 0;
  // The preflight itself returns 0 because the question could be answered. The "no" is in can, and
  // the reason is in code.
  ASSERT_EQ(la_context_can_evaluate_policy(context, 1, &can, &code, nullptr, nullptr), 0);
  EXPECT_EQ(can, 0);
  EXPECT_EQ(code, -10);
  // The handle itself stays valid until it is released.
  EXPECT_EQ(la_context_set_localized_reason(context, "Still here", nullptr), 0);
  std::uint8_t result = 0xAB;
  // A refusal by the platform is not an error of the call: the status is 0 and the answer is in
  // result. Callers must look at both.
  EXPECT_EQ(la_context_set_credential(context, nullptr, 0, 0, 1, &result, nullptr), 0);
  EXPECT_EQ(result, 0);  // the platform refuses credentials on an invalidated context
}

TEST_F(ContextExtended, AccessControlEvaluationPromptsWithTheControlsPolicy) {
  namespace flags = platform::localauth::access_flags;
  // Pairs the flags a control is created with and the policy number its prompt must carry.
  struct Case {
    std::uint64_t flags;
    std::int64_t policy;
  };
  // Expected mapping: biometry alone gives 1, also with private_key_usage added, which does not
  // affect the policy. User presence, or biometry or passcode joined by either, gives 2. The
  // companion alone gives 3, and biometry or companion joined by either gives 4.
  for (const Case& c : {Case{flags::biometry_any, 1}, Case{flags::biometry_current_set | flags::private_key_usage, 1},
                        Case{flags::user_presence, 2}, Case{flags::biometry_any | flags::device_passcode | flags::either, 2},
                        Case{flags::companion, 3}, Case{flags::biometry_any | flags::companion | flags::either, 4}}) {
    SCOPED_TRACE(c.flags);
    auto control = platform::localauth::AccessControl::create(c.flags);
    std::uint8_t success = 0xAB;
    ASSERT_EQ(la_context_evaluate_access_control(context, control.get(), 3, "Sign the note", &success, nullptr), 0);
    EXPECT_EQ(success, 1);
    // Prompts accumulate over the loop, so back() is the one from this case. That holds because
    // the evaluation above waits for its answer before returning.
    EXPECT_EQ(platform().prompts().back().policy, c.policy);
    EXPECT_EQ(platform().prompts().back().reason, "Sign the note");
  }
  auto control = platform::localauth::AccessControl::create(flags::biometry_any);
  std::uint8_t success = 0xAB;
  char* error = nullptr;
  // An operation the platform does not know is its error, with its own code.
  EXPECT_EQ(la_context_evaluate_access_control(context, control.get(), 42, "Use", &success, &error), -50);
  EXPECT_EQ(take_text(error), "Unknown access-control operation 42.");
  // The byte still has the marker it started with: a call that fails leaves the success output
  // untouched.
  EXPECT_EQ(success, 0xAB);

  la::Profile p = profile_with_companion();
  // Two ways of not succeeding, used in order by the two evaluations below. failure() comes back
  // as status 0 with success 0, while fails_with(-2) comes back as status -2.
  p.evaluations = {la::Outcome::failure(), la::Outcome::fails_with(-2)};
  script(p);
  EXPECT_EQ(la_context_evaluate_access_control(context, control.get(), 1, "Use", &success, nullptr), 0);
  EXPECT_EQ(success, 0);
  EXPECT_EQ(la_context_evaluate_access_control(context, control.get(), 1, "Use", &success, nullptr), -2);
}

// The callback variants have no status to return, so even a refused argument must arrive through
// the callback. A check that failed silently would leave the caller waiting for ever.
TEST_F(ContextExtended, CallbackVariantsAnswerOnceFromAnotherThreadAlsoForFailedChecks) {
  struct Case {
    const char* what;
    // Receives the catcher as a parameter, so the table can be built before any catcher exists.
    std::function<void(CallbackCatcher&)> start;
    std::uint8_t ok;
    std::string message;
  };
  // The rows capture this by reference, so it must outlive the loop that runs them.
  auto control = platform::localauth::AccessControl::create(platform::localauth::access_flags::biometry_any);
  const Case cases[] = {
      {"policy: success",
       [&](CallbackCatcher& c) { la_context_evaluate_policy_async(context, 1, "Unlock", CallbackCatcher::callback, &c); },
       1, "<null>"},
      {"policy: no handle",
       [&](CallbackCatcher& c) { la_context_evaluate_policy_async(nullptr, 1, "Unlock", CallbackCatcher::callback, &c); },
       0, "missing `LAContext` handle"},
      {"policy: wrist detection",
       [&](CallbackCatcher& c) { la_context_evaluate_policy_async(context, 5, "Unlock", CallbackCatcher::callback, &c); },
       0, "wrist-detection authentication is not available on macOS"},
      {"policy: 0", [&](CallbackCatcher& c) { la_context_evaluate_policy_async(context, 0, "", CallbackCatcher::callback, &c); },
       0, "unsupported policy value: 0"},
      {"policy: empty reason",
       [&](CallbackCatcher& c) { la_context_evaluate_policy_async(context, 2, "", CallbackCatcher::callback, &c); }, 0,
       "localized reason must not be empty"},
      {"access control: success",
       [&](CallbackCatcher& c) {
         la_context_evaluate_access_control_async(context, control.get(), 1, "Use", CallbackCatcher::callback, &c);
       },
       1, "<null>"},
      {"access control: none",
       [&](CallbackCatcher& c) {
         // The platform is not needed to refuse this call, yet the answer must still come from
         // another thread. Callers then see the same behaviour whether a check or an evaluation
         // produced it.
         la_context_evaluate_access_control_async(context, nullptr, 1, "Use", CallbackCatcher::callback, &c);
       },
       0, "access control pointer must not be null"},
      {"access control: null reason",
       [&](CallbackCatcher& c) {
         // A null reason must be refused as an answer with text, in the same words as the blocking
         // variant uses.
         la_context_evaluate_access_control_async(context, control.get(), 1, nullptr, CallbackCatcher::callback, &c);
       },
       0, "localized reason must not be null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new catcher for each case, since a promise can be fulfilled once and the count must start
    // at 0. Waiting before the end of the loop body keeps it alive while the callback still holds
    // its address.
    CallbackCatcher catcher;
    c.start(catcher);
    auto answer = catcher.wait();
    EXPECT_EQ(answer.ok, c.ok);
    // For policy 0 the reason is empty too, and the expected text names the policy, which places
    // the policy check before the reason check.
    EXPECT_EQ(answer.message, c.message);
  }
}

TEST_F(ContextExtended, CallbackEvaluationOutlivesTheCallersHandleAndControlAndPassesErrorsAsText) {
  la::Profile p = profile();
  // The 100 ms leave time to release the handle and the control while the first evaluation is
  // pending. The two outcomes are used in order even though the evaluations run on different
  // contexts, so the script belongs to the platform and not to a context.
  p.evaluations = {la::Outcome::success().after(100ms), la::Outcome::fails_with(-2, "Canceled.")};
  script(p);
  void* own = nullptr;
  ASSERT_EQ(la_context_new(&own, nullptr), 0);
  auto control = platform::localauth::AccessControl::create(platform::localauth::access_flags::biometry_any);
  CallbackCatcher first;
  // The order is the point: start, then release the handle, then drop the control, then wait. The
  // evaluation has to keep what it needs by itself, because the caller gives up both objects while
  // the answer is outstanding.
  la_context_evaluate_access_control_async(own, control.get(), 1, "Use", CallbackCatcher::callback, &first);
  la_context_release(own);
  control.reset();
  auto answer = first.wait();
  EXPECT_EQ(answer.ok, 1);
  EXPECT_EQ(answer.message, "<null>");

  CallbackCatcher second;
  // Runs on the fixture's context, because the first one was released above. It starts after the
  // first answer, so it takes the second scripted outcome.
  la_context_evaluate_policy_async(context, 1, "Unlock", CallbackCatcher::callback, &second);
  answer = second.wait();
  EXPECT_EQ(answer.ok, 0);
  EXPECT_EQ(answer.message, "Canceled.");  // the description only, no code
}

}  // namespace
}  // namespace tavrin::testing_support
