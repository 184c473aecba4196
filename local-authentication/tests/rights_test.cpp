// Requirements, rights, persisted rights and the right store: check order per family, the right's
// state through authorization, enrolment-bound rights, and the store's file and keychain items.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bridge_fixture.h"
#include "check_table.h"

namespace tavrin::testing_support {
namespace {

using namespace std::chrono_literals;

// Shared steps for the tests below, which act on the fixture's ready-made right, persisted right
// and store. The helpers turn each call's status, error text and output pointers into plain
// values. The tests then compare these with what the scripted platform was asked and with the
// number of items in the test keychain.
class Rights : public BridgeFixture {
 protected:
  // The outcome of one call: its status, and its error text, which is empty when the call wrote
  // none.
  struct Result {
    std::int32_t status;
    std::string message;
  };
  // Hands the address of a fresh error pointer to the call, so a test can check status and message
  // together without managing the text itself.
  template <class Call>
  static Result run(Call&& call) {
    char* error = nullptr;
    // The call is what writes the error pointer, so it has to finish before the next line reads
    // it.
    const std::int32_t status = call(&error);
    return {status, error ? take_text(error) : ""};
  }
  // Reads a plain right's state. The tests below see 0 before any authorization, 2 after a
  // successful one, and 3 after deauthorizing or a refusal.
  static std::int32_t right_state(void* r) {
    // No test expects a state of -1, so a call that leaves the output unwritten shows up in the
    // comparison.
    std::int32_t s = -1;
    EXPECT_EQ(la_right_get_state(r, &s, nullptr), 0);
    return s;
  }
  // The same reading for a persisted right, which has its own getter.
  static std::int32_t persisted_state(void* r) {
    std::int32_t s = -1;
    EXPECT_EQ(la_persisted_right_get_state(r, &s, nullptr), 0);
    return s;
  }
  // Makes a right from any requirement factory that takes no input besides its output pointers.
  // The caller owns the returned handle and has to release it.
  void* new_right_with(std::int32_t (*factory)(void**, char**)) {
    void* req = nullptr;
    EXPECT_EQ(factory(&req, nullptr), 0);
    void* made = nullptr;
    EXPECT_EQ(la_right_new_with_requirement(req, &made, nullptr), 0);
    // The requirement goes before the right is first used, so each test using this helper also
    // relies on the right keeping what it needs from it.
    la_authentication_requirement_release(req);
    return made;
  }
  // Reads the store's file afresh on each call. A file that can't be opened gives an empty string,
  // so a check that some text is absent means something only beside one that finds expected text.
  std::string rights_file() const {
    std::ifstream in(data_folder() / "local-authentication" / "rights.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The secret's bytes, or the failure's status.
  std::pair<std::int32_t, std::vector<std::uint8_t>> load_secret(void* of) {
    // Getting the secret's handle is expected to succeed even for a right that is not authorized;
    // a refusal appears later, when the data is loaded.
    void* s = nullptr;
    EXPECT_EQ(la_persisted_right_get_secret(of, &s, nullptr), 0);
    // Both outputs start with values no correct result would have, so an empty secret passes the
    // check below only if the call itself sets the pointer to null and the length to zero.
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(0x1);
    std::size_t length = 99;
    const std::int32_t status = la_secret_load_data(s, &bytes, &length, nullptr);
    // Released before the status is looked at, so that both ways out have let go of it. The loaded
    // bytes are used afterwards, so they must not depend on this handle.
    la_secret_release(s);
    if (status != 0) return {status, {}};
    if (length == 0) {
      EXPECT_EQ(bytes, nullptr);
    }
    return {0, take_bytes(bytes, length)};
  }
};

// Each row gives a name, a call, and the status and message expected from it. Rows with several
// bad arguments fix the order of the checks: an empty reason together with a null right must
// report the reason, and a null output together with a null right must report the output.
// Reordering checks in the bridge breaks these rows even if every bad argument is still refused.
TEST_F(Rights, RequirementsAndRightsStopAtTheirFirstFailingCheck) {
  expect_each_fails_at_its_check({
      {"biometry: no out", [](Outputs&, char** e) { return la_authentication_requirement_biometry(nullptr, e); },
       kInvalid, "missing output pointer for LAAuthenticationRequirement"},
      {"current set: no out",
       [](Outputs&, char** e) { return la_authentication_requirement_biometry_current_set(nullptr, e); }, kInvalid,
       "missing output pointer for LAAuthenticationRequirement"},
      {"with fallback: neither",
       [](Outputs&, char** e) { return la_authentication_requirement_biometry_with_fallback(nullptr, nullptr, e); },
       kInvalid, "missing output pointer for LAAuthenticationRequirement"},
      {"with fallback: no fallback",
       [](Outputs& o, char** e) { return la_authentication_requirement_biometry_with_fallback(nullptr, &o.handle, e); },
       kInvalid, "missing `LABiometryFallbackRequirement` handle"},
      {"with fallback: a requirement instead",
       [&](Outputs& o, char** e) {
         // A live handle of the wrong kind gets a different message from a null one, so the bridge
         // has to know a handle's kind and not just that it is there.
         return la_authentication_requirement_biometry_with_fallback(requirement, &o.handle, e);
       },
       kInvalid, "not an `LABiometryFallbackRequirement` handle"},
      {"default: no out", [](Outputs&, char** e) { return la_authentication_requirement_default(nullptr, e); },
       kInvalid, "missing output pointer for LAAuthenticationRequirement"},
      {"fallback default: no out",
       [](Outputs&, char** e) { return la_biometry_fallback_requirement_default(nullptr, e); }, kInvalid,
       "missing output pointer for LABiometryFallbackRequirement"},
      {"device passcode: no out",
       [](Outputs&, char** e) { return la_biometry_fallback_requirement_device_passcode(nullptr, e); }, kInvalid,
       "missing output pointer for LABiometryFallbackRequirement"},
      {"authorize: empty reason, no right", [](Outputs&, char** e) { return la_right_authorize(nullptr, "", e); },
       kInvalid, "localized reason must not be empty"},
      {"authorize: null reason", [&](Outputs&, char** e) { return la_right_authorize(right, nullptr, e); }, kInvalid,
       "localized reason must not be null"},
      {"authorize: no right", [](Outputs&, char** e) { return la_right_authorize(nullptr, "Why", e); }, kInvalid,
       "missing `LARight` handle"},
      {"authorize: a persisted right", [&](Outputs&, char** e) { return la_right_authorize(persisted, "Why", e); },
       kInvalid, "not an `LARight` handle"},
      {"check: no right", [](Outputs&, char** e) { return la_right_check_can_authorize(nullptr, e); }, kInvalid,
       "missing `LARight` handle"},
      {"deauthorize: no right", [](Outputs&, char** e) { return la_right_deauthorize(nullptr, e); }, kInvalid,
       "missing `LARight` handle"},
      {"state: neither", [](Outputs&, char** e) { return la_right_get_state(nullptr, nullptr, e); }, kInvalid,
       "missing output pointer for LARight.state"},
      {"state: no right", [](Outputs& o, char** e) { return la_right_get_state(nullptr, &o.int32, e); }, kInvalid,
       "missing `LARight` handle"},
      {"tag: neither", [](Outputs&, char** e) { return la_right_get_tag(nullptr, nullptr, e); }, kInvalid,
       "missing output pointer for LARight.tag"},
      {"new: no out", [](Outputs&, char** e) { return la_right_new(nullptr, e); }, kInvalid,
       "missing output pointer for LARight"},
      {"new with requirement: neither",
       [](Outputs&, char** e) { return la_right_new_with_requirement(nullptr, nullptr, e); }, kInvalid,
       "missing output pointer for LARight"},
      {"new with requirement: none",
       [](Outputs& o, char** e) { return la_right_new_with_requirement(nullptr, &o.handle, e); }, kInvalid,
       "missing `LAAuthenticationRequirement` handle"},
      {"new with requirement: a fallback instead",
       [&](Outputs& o, char** e) { return la_right_new_with_requirement(fallback, &o.handle, e); }, kInvalid,
       "not an `LAAuthenticationRequirement` handle"},
      {"set tag: no right", [](Outputs&, char** e) { return la_right_set_tag(nullptr, 5, e); }, kInvalid,
       "missing `LARight` handle"},
  });
}

// The same kind of table for persisted rights and the store. The rows put a missing output first,
// then a bad identifier, then the store, then the right. For example, saving with everything
// missing reports the output, and once an output is given, the empty identifier.
TEST_F(Rights, PersistedRightsAndTheStoreStopAtTheirFirstFailingCheck) {
  const std::uint8_t secret_in[] = {1, 2};
  expect_each_fails_at_its_check({
      {"authorize: empty reason", [](Outputs&, char** e) { return la_persisted_right_authorize(nullptr, "", e); },
       kInvalid, "localized reason must not be empty"},
      {"authorize: no right", [](Outputs&, char** e) { return la_persisted_right_authorize(nullptr, "Why", e); },
       kInvalid, "missing `LAPersistedRight` handle"},
      {"authorize: a plain right", [&](Outputs&, char** e) { return la_persisted_right_authorize(right, "Why", e); },
       kInvalid, "not an `LAPersistedRight` handle"},
      {"check: no right", [](Outputs&, char** e) { return la_persisted_right_check_can_authorize(nullptr, e); },
       kInvalid, "missing `LAPersistedRight` handle"},
      {"deauthorize: no right", [](Outputs&, char** e) { return la_persisted_right_deauthorize(nullptr, e); },
       kInvalid, "missing `LAPersistedRight` handle"},
      {"key: neither", [](Outputs&, char** e) { return la_persisted_right_get_key(nullptr, nullptr, e); }, kInvalid,
       "missing output pointer for LAPrivateKey"},
      {"key: no right", [](Outputs& o, char** e) { return la_persisted_right_get_key(nullptr, &o.handle, e); },
       kInvalid, "missing `LAPersistedRight` handle"},
      {"secret: neither", [](Outputs&, char** e) { return la_persisted_right_get_secret(nullptr, nullptr, e); },
       kInvalid, "missing output pointer for LASecret"},
      {"state: neither", [](Outputs&, char** e) { return la_persisted_right_get_state(nullptr, nullptr, e); },
       kInvalid, "missing output pointer for LAPersistedRight.state"},
      {"tag: neither", [](Outputs&, char** e) { return la_persisted_right_get_tag(nullptr, nullptr, e); }, kInvalid,
       "missing output pointer for LAPersistedRight.tag"},
      {"set tag: no right", [](Outputs&, char** e) { return la_persisted_right_set_tag(nullptr, 1, e); }, kInvalid,
       "missing `LAPersistedRight` handle"},
      {"remove all: no store", [](Outputs&, char** e) { return la_right_store_remove_all_rights(nullptr, e); },
       kInvalid, "missing `LARightStore` handle"},
      {"remove all: a right instead", [&](Outputs&, char** e) { return la_right_store_remove_all_rights(right, e); },
       kInvalid, "not an `LARightStore` handle"},
      {"remove: both missing", [](Outputs&, char** e) { return la_right_store_remove_right(nullptr, nullptr, e); },
       kInvalid, "missing `LARightStore` handle"},
      {"remove: no right", [&](Outputs&, char** e) { return la_right_store_remove_right(store, nullptr, e); },
       kInvalid, "missing `LAPersistedRight` handle"},
      {"remove for identifier: empty, no store",
       [](Outputs&, char** e) { return la_right_store_remove_right_for_identifier(nullptr, "", e); }, kInvalid,
       "identifier must not be empty"},
      {"remove for identifier: null",
       [&](Outputs&, char** e) { return la_right_store_remove_right_for_identifier(store, nullptr, e); }, kInvalid,
       "identifier must not be null"},
      {"remove for identifier: no store",
       [](Outputs&, char** e) { return la_right_store_remove_right_for_identifier(nullptr, "fixture", e); },
       kInvalid, "missing `LARightStore` handle"},
      {"find: no out, empty identifier",
       [](Outputs&, char** e) { return la_right_store_right_for_identifier(nullptr, "", nullptr, e); }, kInvalid,
       "missing output pointer for LAPersistedRight"},
      {"find: null identifier",
       [](Outputs& o, char** e) { return la_right_store_right_for_identifier(nullptr, nullptr, &o.handle, e); },
       kInvalid, "identifier must not be null"},
      {"find: no store",
       [](Outputs& o, char** e) { return la_right_store_right_for_identifier(nullptr, "fixture", &o.handle, e); },
       kInvalid, "missing `LARightStore` handle"},
      {"save: no out", [](Outputs&, char** e) { return la_right_store_save_right(nullptr, nullptr, "", nullptr, e); },
       kInvalid, "missing output pointer for LAPersistedRight"},
      {"save: empty identifier",
       [](Outputs& o, char** e) { return la_right_store_save_right(nullptr, nullptr, "", &o.handle, e); }, kInvalid,
       "identifier must not be empty"},
      {"save: no store",
       [](Outputs& o, char** e) { return la_right_store_save_right(nullptr, nullptr, "x", &o.handle, e); }, kInvalid,
       "missing `LARightStore` handle"},
      {"save: no right",
       [&](Outputs& o, char** e) { return la_right_store_save_right(store, nullptr, "x", &o.handle, e); }, kInvalid,
       "missing `LARight` handle"},
      {"save: a persisted right",
       [&](Outputs& o, char** e) { return la_right_store_save_right(store, persisted, "x", &o.handle, e); }, kInvalid,
       "not an `LARight` handle"},
      {"save with secret: no out",
       [&](Outputs&, char** e) {
         // All the other arguments are good here, so nothing but the null output can cause the
         // failure.
         return la_right_store_save_right_with_secret(store, right, "x", secret_in, 2, nullptr, e);
       },
       kInvalid, "missing output pointer for LAPersistedRight"},
      {"save with secret: null identifier",
       [&](Outputs& o, char** e) {
         // Store and right are valid, so the message can come only from the null identifier.
         return la_right_store_save_right_with_secret(store, right, nullptr, secret_in, 2, &o.handle, e);
       },
       kInvalid, "identifier must not be null"},
      {"save with secret: no store",
       [&](Outputs& o, char** e) {
         return la_right_store_save_right_with_secret(nullptr, right, "x", secret_in, 2, &o.handle, e);
       },
       kInvalid, "missing `LARightStore` handle"},
      {"save with secret: no right",
       [&](Outputs& o, char** e) {
         // The null bytes with a length of 99 must not be what gets reported: the missing right
         // is. A null secret pointer is accepted with any right that exists, as the store test
         // shows by saving one with length 12.
         return la_right_store_save_right_with_secret(store, nullptr, "x", nullptr, 99, &o.handle, e);
       },
       kInvalid, "missing `LARight` handle"},
      {"shared: no out", [](Outputs&, char** e) { return la_right_store_shared(nullptr, e); }, kInvalid,
       "missing output pointer for LARightStore"},
  });
}

// Follows one right through 0, 2 and 3, and reads the last recorded prompt to see which policy
// each kind of requirement asked for.
TEST_F(Rights, AuthorizationMovesTheStateAndPromptsWithTheRequirementsPolicy) {
  EXPECT_EQ(right_state(right), 0);
  // The byte FF can't occur in UTF-8. The call still succeeds, and the prompt shows the
  // replacement character U+FFFD, bytes EF BF BD, in its place.
  ASSERT_EQ(la_right_authorize(right, "Open \xFF notes", nullptr), 0);
  EXPECT_EQ(right_state(right), 2);
  EXPECT_EQ(platform().prompts().back().policy, 2);  // the default requirement
  EXPECT_EQ(platform().prompts().back().reason, "Open \xEF\xBF\xBD notes");
  ASSERT_EQ(la_right_deauthorize(right, nullptr), 0);
  EXPECT_EQ(right_state(right), 3);

  void* biometric = new_right_with(la_authentication_requirement_biometry);
  ASSERT_EQ(la_right_authorize(biometric, "Open", nullptr), 0);
  // Biometry alone asks with policy 1, where the default requirement above asked with 2.
  EXPECT_EQ(platform().prompts().back().policy, 1);

  // A fallback released right after use still stands behind the requirement made with it.
  void* fb = nullptr;
  void* req = nullptr;
  ASSERT_EQ(la_biometry_fallback_requirement_default(&fb, nullptr), 0);
  ASSERT_EQ(la_authentication_requirement_biometry_with_fallback(fb, &req, nullptr), 0);
  la_biometry_fallback_requirement_release(fb);
  void* with_fallback = nullptr;
  ASSERT_EQ(la_right_new_with_requirement(req, &with_fallback, nullptr), 0);
  la_authentication_requirement_release(req);
  ASSERT_EQ(la_right_authorize(with_fallback, "Open", nullptr), 0);
  // Adding the fallback moves the same biometric requirement from policy 1 to 2.
  EXPECT_EQ(platform().prompts().back().policy, 2);

  // Refusals: the platform's own code and description, and the state follows.
  la::Profile p = profile();
  // The outcomes are used up in order, one per authorization: the first attempt below gets -2 with
  // its own text, the second the general failure, -1.
  p.evaluations = {la::Outcome::fails_with(-2, "Canceled."), la::Outcome::failure()};
  script(p);
  EXPECT_EQ(run([&](char** e) { return la_right_authorize(biometric, "Open", e); }).message, "Canceled.");
  // This right was at 2 after its earlier success, so a refused attempt takes an existing
  // authorization away.
  EXPECT_EQ(right_state(biometric), 3);
  EXPECT_EQ(run([&](char** e) { return la_right_authorize(biometric, "Open", e); }).status, -1);

  // Readiness follows the computer and the requirement.
  p = profile();
  p.hardware = la::Hardware::NoSensor;
  script(p);
  // With no sensor, the biometric right reports -6 from the check alone, while the right with the
  // default requirement passes on the same computer.
  auto check = run([&](char** e) { return la_right_check_can_authorize(biometric, e); });
  EXPECT_EQ(check.status, -6);
  EXPECT_EQ(check.message, la::describe(-6));
  EXPECT_EQ(la_right_check_can_authorize(right, nullptr), 0);  // the login password will do
  for (void* h : {biometric, with_fallback}) la_right_release(h);
}

// Tags must come back bit for bit from both kinds of right, and two calls to one factory must not
// share a handle.
TEST_F(Rights, TagsKeepEverySixtyFourBitValueAndFactoriesMakeDistinctHandles) {
  // The extremes catch narrowing: INT64_MAX cut to 32 bits would read back as -1, and passed
  // through a double it would round up to 2 to the power 63.
  for (std::int64_t tag : {INT64_MIN, std::int64_t{-1}, std::int64_t{0}, INT64_MAX}) {
    ASSERT_EQ(la_right_set_tag(right, tag, nullptr), 0);
    // Starts at 1, which is not among the tags tried, so an output that was never written can't
    // match.
    std::int64_t read = 1;
    ASSERT_EQ(la_right_get_tag(right, &read, nullptr), 0);
    EXPECT_EQ(read, tag);
    ASSERT_EQ(la_persisted_right_set_tag(persisted, tag, nullptr), 0);
    ASSERT_EQ(la_persisted_right_get_tag(persisted, &read, nullptr), 0);
    EXPECT_EQ(read, tag);
  }
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(la_authentication_requirement_default(&a, nullptr), 0);
  ASSERT_EQ(la_authentication_requirement_default(&b, nullptr), 0);
  EXPECT_NE(a, b);
  la_authentication_requirement_release(a);
  la_authentication_requirement_release(b);
  // Releasing null has to be harmless for these three functions; getting past the calls is the
  // whole check.
  la_authentication_requirement_release(nullptr);
  la_biometry_fallback_requirement_release(nullptr);
  la_right_release(nullptr);
}

// An authorization nobody answers must end with the time-out status and not block its caller for
// good.
TEST_F(Rights, UnansweredAuthorizationTimesOut) {
#if !TAVRIN_TEST_BUILD
  // Ends the test here in other builds, where the shortened limit below would not take effect.
  GTEST_SKIP() << "the wait is shortened only in test builds";
#endif
  la::Profile p = profile();
  // The call blocks until this limit runs out, so it sets how long the test takes.
  p.wait_limit = 200ms;
  p.evaluations = {la::Outcome::never_answers()};
  script(p);
  auto result = run([&](char** e) { return la_right_authorize(right, "Open", e); });
  EXPECT_EQ(result.status, LA_STATUS_TIMED_OUT);
  EXPECT_EQ(result.message, "LocalAuthentication operation timed out");
}

// Checks the binding in three places: the right in memory, the handle returned by saving it, and a
// handle loaded later from the store.
TEST_F(Rights, ARightBoundToTheEnrolledSetFailsOnceTheSetChanges) {
  void* bound = new_right_with(la_authentication_requirement_biometry_current_set);
  // Passes while the set is still the first one, which shows that the later refusals come from the
  // change.
  ASSERT_EQ(la_right_check_can_authorize(bound, nullptr), 0);
  void* saved = nullptr;
  ASSERT_EQ(la_right_store_save_right(store, bound, "bound", &saved, nullptr), 0);

  platform().change([](la::Profile& p) { p.enrolment = "enrolment-2"; });
  // Counted just before the two attempts, so that any prompt they cause changes the number.
  const std::size_t prompts = platform().prompts().size();
  for (void* r : {bound, saved}) {
    auto authorize = run([&](char** e) {
      // The two kinds need their own calls, since each authorize function refuses the other kind's
      // handle.
      return r == bound ? la_right_authorize(r, "Open", e) : la_persisted_right_authorize(r, "Open", e);
    });
    EXPECT_EQ(authorize.status, -1);
    EXPECT_EQ(authorize.message, "The enrolled biometry has changed since the right was created.");
  }
  EXPECT_EQ(platform().prompts().size(), prompts);  // refused without a prompt
  // The readiness check reports the change too, so a caller can learn of it without trying to
  // authorize.
  EXPECT_EQ(la_right_check_can_authorize(bound, nullptr), -1);

  // Loaded again from the store, it is still bound to the set it was saved with.
  void* loaded = nullptr;
  ASSERT_EQ(la_right_store_right_for_identifier(store, "bound", &loaded, nullptr), 0);
  EXPECT_EQ(la_persisted_right_check_can_authorize(loaded, nullptr), -1);
  // Going back to the first name makes the loaded right usable again. The set is compared at the
  // time of use, and an earlier refusal does not spoil the right for good.
  platform().change([](la::Profile& p) { p.enrolment = "enrolment-1"; });
  EXPECT_EQ(la_persisted_right_authorize(loaded, "Open", nullptr), 0);
  for (void* h : {bound, saved, loaded}) la_right_release(h);
}

// Walks through the store's life in order: what the fixture saved, loading, a duplicate, empty and
// absent secrets, then removal. The keychain counts build on each other, so a step added in
// between shifts the later numbers.
TEST_F(Rights, TheStoreKeepsRightsInItsFileAndSecretsAndKeysOnlyInTheKeychain) {
  // The fixture saved "fixture" with a secret: a key and a secret item in the keychain.
  EXPECT_EQ(keychain().size(), 2u);
  const std::string file = rights_file();
  // Proves that the file was read and holds the right, without which the two absence checks below
  // would pass on an empty string.
  EXPECT_NE(file.find("\"fixture\""), std::string::npos);
  // The length 8 is given because the text contains a zero byte, where the search would otherwise
  // stop after six characters.
  EXPECT_EQ(file.find("secret\0\xFF", 0, 8), std::string::npos);
  EXPECT_EQ(file.find("736563726574"), std::string::npos);  // nor as hex
  EXPECT_EQ(std::filesystem::status(data_folder() / "local-authentication" / "rights.json").permissions() &
                std::filesystem::perms::group_all,
            std::filesystem::perms::none);

  // The saved right carries the right's state; a loaded one starts unknown and needs authorizing.
  EXPECT_EQ(persisted_state(persisted), 0);
  void* loaded = nullptr;
  ASSERT_EQ(la_right_store_right_for_identifier(store, "fixture", &loaded, nullptr), 0);
  EXPECT_EQ(persisted_state(loaded), 0);
  // The handle to the secret is handed out, but loading its data needs an authorized right and
  // gives -1 until then.
  EXPECT_EQ(load_secret(loaded).first, -1);
  ASSERT_EQ(la_persisted_right_authorize(loaded, "Read the secret", nullptr), 0);
  EXPECT_EQ(persisted_state(loaded), 2);
  EXPECT_EQ(load_secret(loaded).second, std::vector<std::uint8_t>(std::begin(secret_bytes), std::end(secret_bytes)));
  ASSERT_EQ(la_persisted_right_deauthorize(loaded, nullptr), 0);
  // Deauthorizing closes access again on the same handle, even though the secret was read through
  // it a moment ago.
  auto refused = load_secret(loaded);
  EXPECT_EQ(refused.first, -1);

  // An identifier in use is refused and changes nothing.
  void* again = reinterpret_cast<void*>(0x1);
  auto duplicate = run([&](char** e) { return la_right_store_save_right(store, right, "fixture", &again, e); });
  EXPECT_EQ(duplicate.status, -25299);
  EXPECT_EQ(duplicate.message, "A right is already stored under the identifier.");
  EXPECT_EQ(again, reinterpret_cast<void*>(0x1));
  EXPECT_EQ(keychain().size(), 2u);

  // Empty and absent secrets.
  void* empty = nullptr;
  void* none = nullptr;
  // A null pointer counts as an empty secret whatever the length says, so the 12 must not lead to
  // a read.
  ASSERT_EQ(la_right_store_save_right_with_secret(store, right, "empty", nullptr, 12, &empty, nullptr), 0);
  ASSERT_EQ(la_right_store_save_right(store, right, "none", &none, nullptr), 0);
  for (void* r : {empty, none}) ASSERT_EQ(la_persisted_right_authorize(r, "Read", nullptr), 0);
  auto empty_secret = load_secret(empty);
  EXPECT_EQ(empty_secret.first, 0);
  EXPECT_TRUE(empty_secret.second.empty());
  // A right saved without a secret answers "not found", unlike the empty secret above, which loads
  // with status 0 and no bytes.
  EXPECT_EQ(load_secret(none).first, -25300);
  // The fixture's right has two items, "empty" adds a key and a secret item even though the secret
  // has no bytes, and "none" adds a key: 2 + 2 + 1 = 5.
  EXPECT_EQ(keychain().size(), 5u);  // three keys, two secrets

  // Removal: by handle, by identifier, everything; the keychain items go with their rights.
  ASSERT_EQ(la_right_store_remove_right(store, none, nullptr), 0);
  // The handle outlives the stored right: using it for a second removal is an ordinary "not
  // found". The first removal took the one key of "none", hence 4 items below.
  EXPECT_EQ(la_right_store_remove_right(store, none, nullptr), -25300);
  EXPECT_EQ(keychain().size(), 4u);
  ASSERT_EQ(la_right_store_remove_right_for_identifier(store, "empty", nullptr), 0);
  auto gone = run([&](char** e) { return la_right_store_remove_right_for_identifier(store, "empty", e); });
  EXPECT_EQ(gone.status, -25300);
  EXPECT_EQ(gone.message, "No right is stored under the identifier.");
  void* store_two = nullptr;
  ASSERT_EQ(la_right_store_shared(&store_two, nullptr), 0);
  // Two handles, one store: the second can be used after the first is released, and it removes
  // rights that were saved through the first.
  EXPECT_NE(store_two, store);
  la_right_store_release(store);
  // Cleared so that the released handle is not used again through the fixture's member.
  store = nullptr;
  ASSERT_EQ(la_right_store_remove_all_rights(store_two, nullptr), 0);
  EXPECT_EQ(keychain().size(), 0u);
  void* missing = nullptr;
  EXPECT_EQ(la_right_store_right_for_identifier(store_two, "fixture", &missing, nullptr), -25300);
  EXPECT_EQ(la_right_store_remove_all_rights(store_two, nullptr), 0);  // nothing left is not an error
  for (void* h : {loaded, empty, none, store_two}) la_right_release(h);
}

// Covers the two halves of a save, keychain and file. When either fails, neither may be left with
// a trace of the new right.
TEST_F(Rights, AKeychainFailureSavesNothingAndADamagedFileIsKeptAsItIs) {
  // Makes adding to the keychain fail from here until the faults are cleared; the bridge reports
  // this status as -25291.
  keychain().inject(keychain::MemoryKeychain::Operation::add, keychain::Status::not_available);
  void* saved = reinterpret_cast<void*>(0x1);
  auto refused = run([&](char** e) {
    return la_right_store_save_right_with_secret(store, right, "later", secret_bytes, 3, &saved, e);
  });
  EXPECT_EQ(refused.status, -25291);
  EXPECT_EQ(saved, reinterpret_cast<void*>(0x1));
  keychain().clear_faults();
  EXPECT_EQ(keychain().size(), 2u);  // only the fixture's items
  void* found = nullptr;
  // The file has no entry either: a right listed without its key could be found but not used.
  EXPECT_EQ(la_right_store_right_for_identifier(store, "later", &found, nullptr), -25300);

  const auto path = data_folder() / "local-authentication" / "rights.json";
  { std::ofstream(path, std::ios::trunc) << "{ not json"; }
  // The keychain works again by now, so the damaged file is what stops this save.
  auto damaged = run([&](char** e) { return la_right_store_save_right(store, right, "later", &saved, e); });
  EXPECT_EQ(damaged.status, -26275);
  EXPECT_EQ(damaged.message, "The right store's file is damaged.");
  // The damaged text stays byte for byte. Writing a fresh file over it would lose whatever could
  // still be recovered.
  EXPECT_EQ(rights_file(), "{ not json");
  // Looking up a right reports the damage and not -25300, so a caller doesn't take an unreadable
  // store for an empty one.
  EXPECT_EQ(la_right_store_right_for_identifier(store, "fixture", &found, nullptr), -26275);
  // The refused save left no key or secret of its own behind in the keychain.
  EXPECT_EQ(keychain().size(), 2u);
}

// Handles are separate even when they stand for the same key, so each one needs its own release.
TEST_F(Rights, EachKeyAndSecretCallGivesANewHandle) {
  void* k1 = nullptr;
  void* k2 = nullptr;
  ASSERT_EQ(la_persisted_right_get_key(persisted, &k1, nullptr), 0);
  ASSERT_EQ(la_persisted_right_get_key(persisted, &k2, nullptr), 0);
  EXPECT_NE(k1, k2);
  EXPECT_NE(k1, private_key);
  // Released before the second handle is used, which shows that the second does not depend on the
  // first.
  la_private_key_release(k1);
  // Starts at 0, so the 1 expected below has to come from the call.
  std::uint8_t can = 0;
  EXPECT_EQ(la_private_key_can_sign_using_algorithm(k2, kSignAlgorithm, &can, nullptr), 0);
  EXPECT_EQ(can, 1);
  la_private_key_release(k2);
}

}  // namespace
}  // namespace tavrin::testing_support
