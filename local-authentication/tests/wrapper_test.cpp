// The C++ wrapper: ownership, errors and their text form, and the context over the scripted platform.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/local_authentication.h"
#include "local-authentication/wrapper/LAContext.h"
#include "local-authentication/wrapper/bridge_calls.h"
#include "scripted_platform.h"

namespace tavrin::local_authentication {
namespace {

using testing_support::ScriptedPlatform;
using Variant = LAError::Variant;
namespace la = tavrin::platform::localauth;

// Copies the text into a malloc buffer, with one extra byte for the terminating NUL, because the
// functions under test take ownership of the strings they receive. Pass each result on exactly
// once; a literal could not be released that way.
char* owned(const char* text) {
  char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

// Runs the callable and returns a copy of the LAError it throws, so a test can check several
// properties of one failure. If nothing is thrown, the failure recorded is non-fatal and the test
// carries on with a code 0 error, whose variant is Other. Exceptions of other types pass through.
template <class F>
LAError error_of(F&& f) {
  try {
    f();
  } catch (const LAError& e) {
    return e;
  }
  ADD_FAILURE() << "no LAError";
  return LAError::from_code(0, "");
}

// The release callback is a plain function with no captures, so its count has to live in a global.
// A test using it must zero it first.
int g_released = 0;
void count_release(void*) { ++g_released; }

TEST(OwnedHandle, ReleasesOnceWhoeverEndsUpOwningIt) {
  g_released = 0;
  // The variables only lend distinct non-null addresses; the callback ignores its pointer, so
  // stack objects are fine here.
  int a = 0, b = 0;
  {
    OwnedHandle first(&a, count_release);
    OwnedHandle moved(std::move(first));
    OwnedHandle other(&b, count_release);
    other = std::move(moved);  // releases b
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(other.get(), &a);
  }
  // One release came from the assignment that dropped b and one from other dropping a at the end
  // of the scope. The moved-from first and moved add none, otherwise the count would be 3 or 4.
  EXPECT_EQ(g_released, 2);
  { OwnedHandle none(nullptr, count_release); }
  // A null handle must not reach the release function, so the count stays at 2.
  EXPECT_EQ(g_released, 2);
}

TEST(LAErrorCodes, EveryFixedCodeHasItsVariantAndTheRestAreOther) {
  // The codes are spelled out as numbers rather than taken from the constants, so changing a
  // constant's value fails here.
  const std::pair<std::int32_t, Variant> fixed[] = {
      {-10000, Variant::InvalidArgument}, {-10001, Variant::TimedOut},      {-10002, Variant::BridgeFailed},
      {-1, Variant::AuthenticationFailed}, {-2, Variant::UserCancel},        {-3, Variant::UserFallback},
      {-4, Variant::SystemCancel},         {-5, Variant::PasscodeNotSet},    {-6, Variant::BiometryNotAvailable},
      {-7, Variant::BiometryNotEnrolled},  {-8, Variant::BiometryLockout},   {-9, Variant::AppCancel},
      {-10, Variant::InvalidContext},      {-1004, Variant::NotInteractive}, {-11, Variant::CompanionNotAvailable},
      {-12, Variant::BiometryNotPaired},   {-13, Variant::BiometryDisconnected}, {-14, Variant::InvalidDimensions},
  };
  for (auto [code, variant] : fixed) {
    LAError e = LAError::from_code(code, "m");
    EXPECT_EQ(e.variant(), variant) << code;
    EXPECT_EQ(e.code(), code);
  }
  // These sit outside the fixed set, some right beside it: -15 follows -14 and -1003 neighbours
  // -1004. They show that matching is exact, not by range, and that the original number survives
  // in the error.
  for (std::int32_t code : {-10099, -15, 1, -1003}) {
    LAError e = LAError::from_code(code, "m");
    EXPECT_EQ(e.variant(), Variant::Other) << code;
    EXPECT_EQ(e.code(), code);
  }
  EXPECT_EQ(LAError::from_code(-10000, "localized reason must not be empty").text(),
            "localized reason must not be empty (code -10000)");
  // The separator space is kept even when the message is empty, hence the leading blank.
  EXPECT_EQ(LAError::from_code(-10000, "").text(), " (code -10000)");
}

TEST(BridgeCalls, StatusesStringsAndPreflightOutputsBecomeValuesOrErrors) {
  // from_status frees the text; NULL gives an empty message.
  LAError e = detail::from_status(-10002, owned("malloc failed"));
  EXPECT_EQ(e.variant(), Variant::BridgeFailed);
  EXPECT_EQ(e.message(), "malloc failed");
  EXPECT_EQ(detail::from_status(-10000, nullptr).text(), " (code -10000)");
  // The byte FF can never occur in UTF-8, so it is replaced by U+FFFD, encoded as EF BF BD, while
  // the valid "a" before it is kept.
  EXPECT_EQ(detail::take_owned_c_string(owned("a\xFF")), "a\xEF\xBF\xBD");

  // bridge_ptr: a failing constructor, a constructor that yields nothing.
  auto failing = [](void**, char** error) -> std::int32_t {
    *error = owned("no");
    return -10002;
  };
  // Reports success but leaves the out pointer unwritten, so only a null check after the status
  // check can raise the error.
  auto empty = [](void**, char**) -> std::int32_t { return 0; };
  EXPECT_EQ(error_of([&] { detail::bridge_ptr(failing); }).text(), "no (code -10002)");
  LAError null_object = error_of([&] { detail::bridge_ptr(empty); });
  EXPECT_EQ(null_object.variant(), Variant::BridgeFailed);
  EXPECT_EQ(null_object.message(), "LocalAuthentication bridge returned a null object");

  // framework_bool_result: code 0 is a boolean (false too), any other code an error.
  EXPECT_FALSE(detail::framework_bool_result(0, 0, nullptr));
  // With code 0 the message has no influence on the result, even when one is supplied.
  EXPECT_TRUE(detail::framework_bool_result(1, 0, owned("ignored")));
  LAError refused = error_of([] { detail::framework_bool_result(0, -6, owned("No sensor.")); });
  EXPECT_EQ(refused.variant(), Variant::BiometryNotAvailable);
  EXPECT_EQ(refused.message(), "No sensor.");
  // -42 has no fixed variant and the message is null; the call must still throw an LAError, with
  // variant Other.
  EXPECT_EQ(error_of([] { detail::framework_bool_result(0, -42, nullptr); }).variant(), Variant::Other);
}

TEST(LABiometryTypeValues, MapFromTheBridge) {
  using K = LABiometryType::Kind;
  // The value 3 is a gap between FaceID and OpticID, so it has to map like the out-of-range 5 and
  // -1. The raw number is checked too, since it is all that tells one Unknown from another.
  const std::pair<std::int32_t, K> cases[] = {{0, K::None}, {1, K::TouchID}, {2, K::FaceID}, {3, K::Unknown},
                                              {4, K::OpticID}, {5, K::Unknown}, {-1, K::Unknown}};
  for (auto [raw, kind] : cases) {
    EXPECT_EQ(LABiometryType::from_bridge(raw).kind, kind) << raw;
    EXPECT_EQ(LABiometryType::from_bridge(raw).raw, raw);
  }
}

// Gives these tests their own suite name, which the fixture also builds into the data folder's
// name.
class Wrapper : public ScriptedPlatform {};

TEST_F(Wrapper, ContextAsksEvaluatesAndReadsBiometryThroughTheBridge) {
  LAContext context = LAContext::create();
  EXPECT_TRUE(context.can_evaluate_policy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics));
  context.set_localized_cancel_title("Enter password");
  EXPECT_TRUE(context.evaluate_policy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics, "Unlock Tavrin"));
  EXPECT_EQ(context.biometry_type().kind, LABiometryType::Kind::TouchID);
  auto prompts = platform().prompts();
  // Only the evaluation counts as a prompt; asking whether the policy can be evaluated left no
  // record. The size is asserted fatally because the next line indexes the first element.
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].cancel_title, std::optional<std::string>("Enter password"));

  // The platform is scripted anew while the context stays alive, so the same context must answer
  // from the new state. Without a sensor the biometric policy is refused with -6, yet the broader
  // owner policy still passes.
  la::Profile profile;
  profile.hardware = la::Hardware::NoSensor;
  platform().configure(profile);
  LAError refused = error_of([&] { context.can_evaluate_policy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics); });
  EXPECT_EQ(refused.variant(), Variant::BiometryNotAvailable);
  EXPECT_EQ(refused.message(), la::describe(-6));
  EXPECT_TRUE(context.can_evaluate_policy(LAPolicy::DeviceOwnerAuthentication));
}

TEST_F(Wrapper, BadReasonsAndTitlesNeverReachTheBridge) {
  LAContext context = LAContext::create();
  context.set_localized_cancel_title("Later");
  // The explicit length is needed to keep the NUL: 6 letters, the NUL and 3 letters make 10. Built
  // from the literal alone, the string would end at "Unlock".
  const std::string with_nul("Unlock\0now", 10);
  struct Case {
    std::string reason;
    std::string text;
  };
  const Case cases[] = {
      {"", "localized reason must not be empty (code -10000)"},
      {with_nul, "strings passed to `LocalAuthentication` must not contain interior NUL bytes (code -10000)"},
  };
  for (const Case& c : cases) {
    LAError e = error_of([&] { context.evaluate_policy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics, c.reason); });
    EXPECT_EQ(e.variant(), Variant::InvalidArgument);
    EXPECT_EQ(e.text(), c.text);
  }
  // The empty record shows that both refusals came before any prompt was made.
  EXPECT_TRUE(platform().prompts().empty());

  // A title with a NUL is refused and leaves the title that was set.
  EXPECT_EQ(error_of([&] { context.set_localized_cancel_title(std::string_view("Not\0now", 7)); }).variant(),
            Variant::InvalidArgument);
  // The refused reasons recorded nothing, so this evaluation is prompt 0, and it must still carry
  // the earlier title.
  EXPECT_TRUE(context.evaluate_policy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics, "Unlock"));
  EXPECT_EQ(platform().prompts().at(0).cancel_title, std::optional<std::string>("Later"));
}

TEST_F(Wrapper, BridgeFailuresArriveWithTheirVariant) {
  la::Profile profile;
  // Each evaluation uses the next outcome in order: the first fails with -2, the second ends
  // without a result and surfaces as -10099, which has no variant of its own.
  profile.evaluations = {la::Outcome::fails_with(-2), la::Outcome::no_result()};
  platform().configure(profile);
  LAContext context = LAContext::create();
  LAError cancel = error_of([&] { context.evaluate_policy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics, "Unlock"); });
  EXPECT_EQ(cancel.variant(), Variant::UserCancel);
  EXPECT_EQ(cancel.message(), la::describe(-2));
  LAError none = error_of([&] { context.evaluate_policy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics, "Unlock"); });
  EXPECT_EQ(none.variant(), Variant::Other);
  EXPECT_EQ(none.code(), -10099);
}

TEST_F(Wrapper, ContextReleasesItsHandleOnceAndAFailedCreateReleasesNothing) {
  // Later counts are compared with this baseline, so handles already alive do not matter.
  const std::size_t before = la_bridge::live_handles();
  {
    LAContext context = LAContext::create();
    LAContext moved = std::move(context);
    // After the move there is still one handle and one platform context: ownership was
    // transferred, not duplicated.
    EXPECT_EQ(la_bridge::live_handles(), before + 1);
    EXPECT_EQ(platform().live_contexts(), 1);
  }
  EXPECT_EQ(la_bridge::live_handles(), before);
  EXPECT_EQ(platform().live_contexts(), 0);

  la::Profile profile;
  profile.contexts_available = false;
  platform().configure(profile);
  LAError e = error_of([] { LAContext::create(); });
  EXPECT_EQ(e.variant(), Variant::BridgeFailed);
  // The count is back at the baseline, so the failed creation left no handle behind.
  EXPECT_EQ(la_bridge::live_handles(), before);
}

}  // namespace
}  // namespace tavrin::local_authentication
