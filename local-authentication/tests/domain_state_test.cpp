// The context's domain state: check order and version gates, byte-buffer rules, and hashes that
// change when the enrolled biometry changes and stay put otherwise.

#include <gtest/gtest.h>

#include "bridge_fixture.h"
#include "check_table.h"

namespace tavrin::testing_support {
namespace {

using Hash = std::vector<std::uint8_t>;
using HashGetter = std::int32_t (*)(void*, std::uint8_t**, std::size_t*, char**);

// Fixes the companion type at 1 so that this getter fits HashGetter. The extra type parameter
// would otherwise keep it from being passed to hash().
std::int32_t companion_hash_for_type_1(void* context, std::uint8_t** bytes, std::size_t* length, char** error) {
  return la_context_get_domain_state_companion_hash_for_type(context, 1, bytes, length, error);
}

// The helpers check the output rules on each read, so the tests below can compare plain values.
class DomainState : public BridgeFixture {
 protected:
  // The hash a getter answers, or "absent" (nullopt) when it answers NULL and 0.
  std::optional<Hash> hash(HashGetter getter, void* on = nullptr) {
    // Non-null and non-zero starting values, so that "absent" is accepted only if the getter
    // actually wrote NULL and 0.
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(0x1);
    std::size_t length = 99;
    // Absence is a successful answer: the status must be 0 whether or not a hash exists.
    EXPECT_EQ(getter(on ? on : context, &bytes, &length, nullptr), 0);
    if (bytes == nullptr) {
      EXPECT_EQ(length, 0u);
      return std::nullopt;
    }
    return take_bytes(bytes, length);
  }
  // Returns a copy of the reported types and gives the C array back. An empty list must be
  // reported as NULL with count 0, not as an allocated array of no elements.
  std::vector<std::int32_t> companion_types() {
    std::int32_t* types = reinterpret_cast<std::int32_t*>(0x1);
    std::size_t count = 99;
    EXPECT_EQ(la_context_get_domain_state_companion_types(context, &types, &count, nullptr), 0);
    // Copied before the array is freed. With NULL and 0 this is an empty range, which is valid for
    // the vector's constructor.
    std::vector<std::int32_t> copy(types, types + count);
    if (count == 0) {
      EXPECT_EQ(types, nullptr);
    }
    // The array belongs to the caller and comes from malloc's heap. free(NULL) does nothing, so
    // the empty list needs no branch.
    std::free(types);
    return copy;
  }
  // Starts from the profile with a companion, so that at a lower version the version is what stops
  // the companion getters, not an absent pairing.
  void with_system(int major) {
    la::Profile p = profile_with_companion();
    p.system_major = major;
    script(p);
  }
};

// The byte-buffer getters check the handle first and look at their output pointers only when there
// is a hash to deliver, which is why those rows are labelled "present". The biometry type getter
// differs: its single output pointer is checked before the handle.
TEST_F(DomainState, EachFunctionStopsAtItsFirstFailingCheck) {
  expect_each_fails_at_its_check({
      {"evaluated: no handle",
       [](Outputs& o, char** e) { return la_context_get_evaluated_policy_domain_state(nullptr, &o.bytes, &o.length, e); },
       kInvalid, "missing `LAContext` handle"},
      {"hash: no handle",
       [](Outputs&, char** e) { return la_context_get_domain_state_hash(nullptr, nullptr, nullptr, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"hash: handle of another kind",
       [&](Outputs& o, char** e) { return la_context_get_domain_state_hash(state, &o.bytes, &o.length, e); },
       kInvalid, "not an `LAContext` handle"},
      {"hash: present, no length",
       [&](Outputs& o, char** e) { return la_context_get_domain_state_hash(context, &o.bytes, nullptr, e); }, kInvalid,
       "missing output pointers for byte buffer"},
      {"biometry type: no out",
       [](Outputs&, char** e) { return la_context_get_domain_state_biometry_type(nullptr, nullptr, e); }, kInvalid,
       "missing output pointer for domain-state biometry type"},
      {"biometry type: no handle",
       [](Outputs& o, char** e) { return la_context_get_domain_state_biometry_type(nullptr, &o.int32, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"biometry hash: present, no bytes",
       [&](Outputs& o, char** e) { return la_context_get_domain_state_biometry_hash(context, nullptr, &o.length, e); },
       kInvalid, "missing output pointers for byte buffer"},
      {"companion types: no handle",
       [](Outputs&, char** e) { return la_context_get_domain_state_companion_types(nullptr, nullptr, nullptr, e); },
       kInvalid, "missing `LAContext` handle"},
      {"companion types: no count",
       [&](Outputs& o, char** e) { return la_context_get_domain_state_companion_types(context, &o.ints, nullptr, e); },
       kInvalid, "missing output pointers for int32 array"},
      {"companion hash: present, no length",
       [&](Outputs& o, char** e) { return la_context_get_domain_state_companion_hash(context, &o.bytes, nullptr, e); },
       kInvalid, "missing output pointers for byte buffer"},
      {"companion hash for type: no handle, bad type",
       [](Outputs& o, char** e) {
         // Type 2 is unsupported too, but the handle is reported, so the type is checked after it.
         return la_context_get_domain_state_companion_hash_for_type(nullptr, 2, &o.bytes, &o.length, e);
       },
       kInvalid, "missing `LAContext` handle"},
      {"companion hash for type: 0",
       [&](Outputs& o, char** e) {
         return la_context_get_domain_state_companion_hash_for_type(context, 0, &o.bytes, &o.length, e);
       },
       kInvalid, "unsupported companion type on macOS: 0"},
      {"companion hash for type: 2, no outputs",
       [&](Outputs&, char** e) {
         // With the type and both outputs bad, the type is reported. Together with the rows around
         // it this fixes the order as handle, type, output pointers.
         return la_context_get_domain_state_companion_hash_for_type(context, 2, nullptr, nullptr, e);
       },
       kInvalid, "unsupported companion type on macOS: 2"},
      {"companion hash for type: present, no bytes",
       [&](Outputs& o, char** e) {
         return la_context_get_domain_state_companion_hash_for_type(context, 1, nullptr, &o.length, e);
       },
       kInvalid, "missing output pointers for byte buffer"},
  });
}

// Puts the version check in its place among the others: after the handle, and before the
// byte-buffer pointers and the companion type. For the biometry type the output pointer still
// comes first. Gate failures use kBridgeFailed instead of kInvalid, because the arguments are not
// at fault.
TEST_F(DomainState, SystemFourteenGatesAfterTheHandleAndTheBiometryTypeOutput) {
  with_system(14);
  expect_each_fails_at_its_check({
      {"hash: gate before the pointers",
       [&](Outputs&, char** e) { return la_context_get_domain_state_hash(context, nullptr, nullptr, e); },
       kBridgeFailed, "domainState requires macOS 15.0"},
      {"hash: handle before the gate",
       [&](Outputs&, char** e) { return la_context_get_domain_state_hash(nullptr, nullptr, nullptr, e); }, kInvalid,
       "missing `LAContext` handle"},
      {"biometry type: output before the gate",
       [&](Outputs&, char** e) { return la_context_get_domain_state_biometry_type(context, nullptr, e); }, kInvalid,
       "missing output pointer for domain-state biometry type"},
      {"biometry type: gate",
       [&](Outputs& o, char** e) { return la_context_get_domain_state_biometry_type(context, &o.int32, e); },
       kBridgeFailed, "domainState requires macOS 15.0"},
      {"biometry hash: gate",
       [&](Outputs& o, char** e) { return la_context_get_domain_state_biometry_hash(context, &o.bytes, &o.length, e); },
       kBridgeFailed, "domainState requires macOS 15.0"},
      {"companion types: gate",
       [&](Outputs&, char** e) { return la_context_get_domain_state_companion_types(context, nullptr, nullptr, e); },
       kBridgeFailed, "domainState.companion requires macOS 15.0"},
      {"companion hash: gate",
       [&](Outputs& o, char** e) { return la_context_get_domain_state_companion_hash(context, &o.bytes, &o.length, e); },
       kBridgeFailed, "domainState.companion requires macOS 15.0"},
      {"companion hash for type: gate before the type",
       [&](Outputs& o, char** e) {
         // Type 7 is unsupported on newer systems as well, yet the version is reported, so the
         // gate comes before the type check.
         return la_context_get_domain_state_companion_hash_for_type(context, 7, &o.bytes, &o.length, e);
       },
       kBridgeFailed, "domainState.companion requires macOS 15.0"},
  });
  // The older property works on every system.
  std::uint8_t success = 0;
  // A biometric evaluation has to come first, as this property stays absent until one has
  // succeeded.
  ASSERT_EQ(la_context_evaluate_policy(context, 1, "Unlock", &success, nullptr), 0);
  EXPECT_TRUE(hash(la_context_get_evaluated_policy_domain_state).has_value());
}

TEST_F(DomainState, HashesChangeWithTheEnrolmentAndOnlyThen) {
  // These three reads are the baseline for the rest of the test. They need a starting profile with
  // both enrolled biometry and a companion, or the assertion below ends the test.
  const auto whole = hash(la_context_get_domain_state_hash);
  const auto biometry_hash = hash(la_context_get_domain_state_biometry_hash);
  const auto companions = hash(la_context_get_domain_state_companion_hash);
  // ASSERT, because the next line dereferences an optional and the later comparisons mean nothing
  // against an absent hash.
  ASSERT_TRUE(whole && biometry_hash && companions);
  EXPECT_EQ(biometry_hash->size(), 32u);
  // Stable: again, and from another context.
  void* other = nullptr;
  ASSERT_EQ(la_context_new(&other, nullptr), 0);
  // Equality across contexts shows that the hash depends on the enrolment and not on the context
  // it is read through.
  EXPECT_EQ(hash(la_context_get_domain_state_biometry_hash, other), biometry_hash);
  EXPECT_EQ(hash(la_context_get_domain_state_hash), whole);

  // Enrolling another finger: new biometry and whole-state hashes, the same companion hash.
  platform().change([](la::Profile& p) { p.enrolment = "enrolment-2"; });
  const auto changed_biometry = hash(la_context_get_domain_state_biometry_hash);
  ASSERT_TRUE(changed_biometry);
  EXPECT_NE(changed_biometry, biometry_hash);
  EXPECT_NE(hash(la_context_get_domain_state_hash), whole);
  // The companion hash must stay put here, or a caller watching the pairing would be alarmed by a
  // new finger.
  EXPECT_EQ(hash(la_context_get_domain_state_companion_hash), companions);
  // This context was created before the change and still reports the new hash, so the value is
  // read live and not captured when the context is made.
  EXPECT_EQ(hash(la_context_get_domain_state_biometry_hash, other), changed_biometry);

  // Going back to the first set gives its hash again: the hash names the set, not the moment.
  platform().change([](la::Profile& p) { p.enrolment = "enrolment-1"; });
  EXPECT_EQ(hash(la_context_get_domain_state_biometry_hash), biometry_hash);

  // Nothing enrolled: no biometry hash; the whole state is still there through the companion.
  platform().change([](la::Profile& p) { p.hardware = la::Hardware::NotEnrolled; });
  EXPECT_EQ(hash(la_context_get_domain_state_biometry_hash), std::nullopt);
  EXPECT_TRUE(hash(la_context_get_domain_state_hash).has_value());
  platform().change([](la::Profile& p) { p.companions.clear(); });
  // The whole state disappears once neither part is left. While the companion remained, it was
  // still present without any biometry.
  EXPECT_EQ(hash(la_context_get_domain_state_hash), std::nullopt);
  la_context_release(other);
}

TEST_F(DomainState, EvaluatedStateIsRecordedByABiometricSuccessAndKeptAcrossAnEnrolmentChange) {
  // Nothing evaluated yet: absent, even with both pointers missing.
  EXPECT_EQ(la_context_get_evaluated_policy_domain_state(context, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(hash(la_context_get_evaluated_policy_domain_state), std::nullopt);
  // A device-owner evaluation records nothing; a biometric one records the enrolled set.
  std::uint8_t success = 0;
  // Policy 2 succeeds first on purpose. Had it recorded a state, the check after it would find a
  // hash before policy 1 has run.
  ASSERT_EQ(la_context_evaluate_policy(context, 2, "Unlock", &success, nullptr), 0);
  EXPECT_EQ(hash(la_context_get_evaluated_policy_domain_state), std::nullopt);
  ASSERT_EQ(la_context_evaluate_policy(context, 1, "Unlock", &success, nullptr), 0);
  const auto recorded = hash(la_context_get_evaluated_policy_domain_state);
  // The recorded bytes equal the current biometry hash, and this is what makes comparing the two a
  // valid test for a changed enrolment.
  EXPECT_EQ(recorded, hash(la_context_get_domain_state_biometry_hash));

  // After an enrolment change the context still reports what it evaluated; comparing it with the
  // current state is how a caller notices the change.
  platform().change([](la::Profile& p) { p.enrolment = "enrolment-2"; });
  // Reading the property does not refresh it: the old hash remains until another successful
  // biometric check on this context.
  EXPECT_EQ(hash(la_context_get_evaluated_policy_domain_state), recorded);
  EXPECT_NE(hash(la_context_get_domain_state_biometry_hash), recorded);
  // A successful biometric preflight records the new set.
  std::uint8_t can = 0;
  std::int32_t code = 0;
  // A preflight shows no prompt but still replaces the recorded state. A caller that wants to
  // detect a change must therefore save or compare the old hash before calling it.
  ASSERT_EQ(la_context_can_evaluate_policy(context, 1, &can, &code, nullptr, nullptr), 0);
  EXPECT_EQ(hash(la_context_get_evaluated_policy_domain_state), hash(la_context_get_domain_state_biometry_hash));
}

TEST_F(DomainState, BiometryTypeAndCompanionTypesAreEncoded) {
  // Pairs the platform's raw number with the number the bridge must report for it.
  struct Case {
    std::int64_t raw;
    std::int32_t reported;
  };
  // The values 1, 2 and 4 pass through unchanged, while 3, 7 and 0 become 0. The 3 lies between
  // accepted values, so a simple range check from 1 to 4 would fail this table.
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{3, 0}, Case{7, 0}, Case{0, 0}}) {
    la::Profile p = profile();
    p.biometry_type = c.raw;
    script(p);
    std::int32_t type = -1;
    ASSERT_EQ(la_context_get_domain_state_biometry_type(context, &type, nullptr), 0);
    EXPECT_EQ(type, c.reported) << c.raw;
  }

  la::Profile p = profile();
  script(p);
  // This profile has no companions, so three ways of absence follow: an empty list, no combined
  // hash, and status 0 for the type-1 hash even with both output pointers null.
  EXPECT_EQ(companion_types(), std::vector<std::int32_t>{});
  EXPECT_EQ(hash(la_context_get_domain_state_companion_hash), std::nullopt);
  EXPECT_EQ(la_context_get_domain_state_companion_hash_for_type(context, 1, nullptr, nullptr, nullptr), 0);

  p.companions = {la::Companion{2, "ring", true}, la::Companion{3, "band", true}};
  script(p);
  EXPECT_EQ(companion_types(), (std::vector<std::int32_t>{0, 0}));  // both kept, both unnamed
  // Neither companion has raw type 1, so there is no hash for that type although two companions
  // are paired.
  EXPECT_EQ(hash(companion_hash_for_type_1), std::nullopt);

  p.companions = {la::Companion{5, "ring", true}, la::Companion{1, "watch-b", true}};
  script(p);
  // Raw 5 is reported as 0 and raw 1 as 1, and the order applies to the reported numbers. Sorting
  // the raw values first would put 1 before 5 and give 1, 0.
  EXPECT_EQ(companion_types(), (std::vector<std::int32_t>{0, 1}));  // sorted
  const auto type_one = hash(companion_hash_for_type_1);
  ASSERT_TRUE(type_one);
  // The type-5 companion is part of the combined hash but not of this one, so the two must differ.
  EXPECT_NE(type_one, hash(la_context_get_domain_state_companion_hash));  // only the type-1 pairing
}

}  // namespace
}  // namespace tavrin::testing_support
