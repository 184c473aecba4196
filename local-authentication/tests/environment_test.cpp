// The environment functions: check order and the version gates, mechanisms that describe the
// simulated computer, snapshots that never change, and observers told about enrolment changes.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "bridge_fixture.h"
#include "check_table.h"
#include "local-authentication/bridge/handles.h"

namespace tavrin::testing_support {
namespace {

// What an observer saw: each change's new handles, kept for the test to read and release.
struct Seen {
  // The callback and count both take this lock. A test that reads changes directly does so once
  // count has shown the entry is there and the change call has returned.
  std::mutex mutex;
  // The first of each pair is the environment handle and the second is the state before the
  // change. Seen has no destructor that releases them, so a test that provokes a change must
  // release both or the live handle count stays raised.
  std::vector<std::pair<void*, void*>> changes;
  // A counter rather than a flag, so that a second release of the same context would show up as 2.
  // It is atomic because release does not take the mutex.
  std::atomic<int> released{0};

  // Static, so its address can be passed as a plain C function pointer. The context is the Seen
  // that was handed to la_environment_observer_new and must outlive the observer. The function
  // just records the handles; the checks run later in the test body, outside the callback.
  static void changed(void* context, void* environment, void* old_state) {
    auto* self = static_cast<Seen*>(context);
    std::lock_guard lock(self->mutex);
    self->changes.emplace_back(environment, old_state);
  }
  static void release(void* context) { ++static_cast<Seen*>(context)->released; }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return changes.size();
  }
};

// The handles used below, such as environment, state, biometry, user_password, companion and
// observer, come from BridgeFixture. The index cases depend on what its state holds: one companion
// and three mechanisms in all. A change to the fixture's profile therefore changes which index is
// the first one out of range.
class Environment : public BridgeFixture {
 protected:
  // Replaces the simulated computer with one that differs in its major version and still has a
  // companion. It fetches no new handles, so a test can go on passing those the fixture already
  // holds.
  void with_system(int major) {
    la::Profile p = profile_with_companion();
    p.system_major = major;
    script(p);
  }
  // Gives the biometry hash of one state handle, which the tests use as a fingerprint of the
  // enrolment. The state must have a biometry mechanism: on a computer with no sensor the getter
  // yields NULL and the hash call below would then fail its expectation. An empty vector means a
  // mechanism that has no hash.
  std::vector<std::uint8_t> biometry_hash(void* of_state) {
    void* mechanism = nullptr;
    EXPECT_EQ(la_environment_state_get_biometry(of_state, &mechanism, nullptr), 0);
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(la_environment_mechanism_biometry_get_state_hash(mechanism, &bytes, &length, nullptr), 0);
    // Released before the bytes are read, so the buffer has to be independent of the mechanism it
    // came from. Releasing here also leaves the live handle count as it was, which the observer
    // test relies on.
    la_environment_mechanism_release(mechanism);
    return take_bytes(bytes, length);
  }
  // Takes the getter as a parameter so that the localized name and the icon name share one path.
  // The function pointer type fits any mechanism getter that returns one string.
  std::string text(std::int32_t (*getter)(void*, char**, char**), void* mechanism) {
    char* out = nullptr;
    EXPECT_EQ(getter(mechanism, &out, nullptr), 0);
    return take_text(out);
  }
  std::uint8_t flag(std::int32_t (*getter)(void*, std::uint8_t*, char**), void* mechanism) {
    // Neither 0 nor 1, so a getter that reports success without writing its output fails the
    // caller's comparison.
    std::uint8_t out = 0xAB;
    EXPECT_EQ(getter(mechanism, &out, nullptr), 0);
    return out;
  }
};

// Many calls here are wrong in more than one way, and the message shows which check came first.
// For a getter of a single value the order is output pointer, missing handle, wrong kind of
// handle, then index. Asking for companion -1 of a NULL state, for example, reports the missing
// state and not the index.
TEST_F(Environment, EachFunctionStopsAtItsFirstFailingCheck) {
  // Real functions, so that in each refused call the callback under test is the one thing missing.
  // The context passed with them is NULL, which either function would dereference if the bridge
  // called it.
  auto callback = Seen::changed;
  auto release = Seen::release;
  // An entry holds a label, the call, the expected status and the expected message. The Outputs
  // argument supplies valid places to write to, so a case passes nullptr just where a missing
  // output is part of what it tests. Indexes are tried on both sides of the range: -1 and 1 for
  // the single companion, 3 and INT64_MIN for the three mechanisms.
  expect_each_fails_at_its_check({
      {"current user: no out", [](Outputs&, char** e) { return la_environment_current_user(nullptr, e); }, kInvalid,
       "missing output pointer for LAEnvironment"},
      {"state: no out, no handle", [](Outputs&, char** e) { return la_environment_get_state(nullptr, nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironmentState"},
      {"state: no handle", [](Outputs& o, char** e) { return la_environment_get_state(nullptr, &o.handle, e); },
       kInvalid, "missing `LAEnvironment` handle"},
      {"state: handle of another kind",
       [&](Outputs& o, char** e) { return la_environment_get_state(context, &o.handle, e); }, kInvalid,
       "not an `LAEnvironment` handle"},
      {"add: no handles", [](Outputs&, char** e) { return la_environment_add_observer(nullptr, nullptr, e); },
       kInvalid, "missing `LAEnvironment` handle"},
      {"add: no observer", [&](Outputs&, char** e) { return la_environment_add_observer(environment, nullptr, e); },
       kInvalid, "missing `LAEnvironmentObserver` handle"},
      {"add: observer of another kind",
       [&](Outputs&, char** e) { return la_environment_add_observer(environment, state, e); }, kInvalid,
       "not an `LAEnvironmentObserver` handle"},
      {"remove: no environment",
       [&](Outputs&, char** e) { return la_environment_remove_observer(nullptr, observer, e); }, kInvalid,
       "missing `LAEnvironment` handle"},
      {"remove: no observer",
       [&](Outputs&, char** e) { return la_environment_remove_observer(environment, nullptr, e); }, kInvalid,
       "missing `LAEnvironmentObserver` handle"},
      {"observer: no out",
       [](Outputs&, char** e) { return la_environment_observer_new(nullptr, nullptr, nullptr, nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironmentObserver"},
      {"observer: no callback",
       [&](Outputs& o, char** e) { return la_environment_observer_new(nullptr, release, nullptr, &o.handle, e); },
       kInvalid, "missing callback for LAEnvironmentObserver"},
      {"observer: no release",
       [&](Outputs& o, char** e) { return la_environment_observer_new(callback, nullptr, nullptr, &o.handle, e); },
       kInvalid, "missing release callback for LAEnvironmentObserver"},
      {"biometry: no out", [](Outputs&, char** e) { return la_environment_state_get_biometry(nullptr, nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironmentMechanismBiometry"},
      {"biometry: no state",
       [](Outputs& o, char** e) { return la_environment_state_get_biometry(nullptr, &o.handle, e); }, kInvalid,
       "missing `LAEnvironmentState` handle"},
      {"user password: no out",
       [&](Outputs&, char** e) { return la_environment_state_get_user_password(state, nullptr, e); }, kInvalid,
       "missing output pointer for LAEnvironmentMechanismUserPassword"},
      {"user password: state of another kind",
       [&](Outputs& o, char** e) { return la_environment_state_get_user_password(environment, &o.handle, e); },
       kInvalid, "not an `LAEnvironmentState` handle"},
      {"companion count: no out",
       [&](Outputs&, char** e) { return la_environment_state_get_companion_count(state, nullptr, e); }, kInvalid,
       "missing output pointer for LAEnvironmentState.companions count"},
      {"companion at: no out",
       [&](Outputs&, char** e) { return la_environment_state_get_companion_at(state, -1, nullptr, e); }, kInvalid,
       "missing output pointer for LAEnvironmentMechanismCompanion"},
      {"companion at: no state, bad index",
       [&](Outputs& o, char** e) { return la_environment_state_get_companion_at(nullptr, -1, &o.handle, e); },
       kInvalid, "missing `LAEnvironmentState` handle"},
      {"companion at: -1",
       [&](Outputs& o, char** e) { return la_environment_state_get_companion_at(state, -1, &o.handle, e); },
       kInvalid, "companion index out of range"},
      {"companion at: the count",
       [&](Outputs& o, char** e) { return la_environment_state_get_companion_at(state, 1, &o.handle, e); }, kInvalid,
       "companion index out of range"},
      {"all count: no out",
       [&](Outputs&, char** e) { return la_environment_state_get_all_mechanism_count(state, nullptr, e); }, kInvalid,
       "missing output pointer for LAEnvironmentState.allMechanisms count"},
      {"all at: no out",
       [&](Outputs&, char** e) { return la_environment_state_get_all_mechanism_at(state, 0, nullptr, e); }, kInvalid,
       "missing output pointer for LAEnvironmentMechanism"},
      {"all at: the count",
       [&](Outputs& o, char** e) { return la_environment_state_get_all_mechanism_at(state, 3, &o.handle, e); },
       kInvalid, "mechanism index out of range"},
      {"all at: most negative",
       [&](Outputs& o, char** e) { return la_environment_state_get_all_mechanism_at(state, INT64_MIN, &o.handle, e); },
       kInvalid, "mechanism index out of range"},
      {"usable: no out", [&](Outputs&, char** e) { return la_environment_mechanism_get_is_usable(nullptr, nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironmentMechanism.isUsable"},
      {"usable: no handle",
       [&](Outputs& o, char** e) { return la_environment_mechanism_get_is_usable(nullptr, &o.byte, e); }, kInvalid,
       "missing `LAEnvironmentMechanism` handle"},
      {"usable: handle of another kind",
       [&](Outputs& o, char** e) { return la_environment_mechanism_get_is_usable(state, &o.byte, e); }, kInvalid,
       "not an `LAEnvironmentMechanism` handle"},
      {"name: no out",
       [&](Outputs&, char** e) { return la_environment_mechanism_get_localized_name(biometry, nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironmentMechanism.localizedName"},
      {"icon: no out",
       [&](Outputs&, char** e) { return la_environment_mechanism_get_icon_system_name(biometry, nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironmentMechanism.iconSystemName"},
      {"biometry type: no out",
       [&](Outputs&, char** e) { return la_environment_mechanism_biometry_get_biometry_type(biometry, nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironmentMechanismBiometry.biometryType"},
      {"biometry type: user password",
       [&](Outputs& o, char** e) {
         // The user password is a genuine mechanism handle, so it passes the check for a mechanism
         // and fails the narrower one for biometry. The two failures have different texts: "not an
         // `LAEnvironmentMechanism` handle" for a state, and "handle is not
         // LAEnvironmentMechanismBiometry" here.
         return la_environment_mechanism_biometry_get_biometry_type(user_password, &o.int32, e);
       },
       kInvalid, "handle is not LAEnvironmentMechanismBiometry"},
      {"enrolled: no out",
       [&](Outputs&, char** e) { return la_environment_mechanism_biometry_get_is_enrolled(nullptr, nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironmentMechanismBiometry.isEnrolled"},
      {"enrolled: user password",
       [&](Outputs& o, char** e) { return la_environment_mechanism_biometry_get_is_enrolled(user_password, &o.byte, e); },
       kInvalid, "handle is not LAEnvironmentMechanismBiometry"},
      {"locked out: no out",
       [&](Outputs&, char** e) { return la_environment_mechanism_biometry_get_is_locked_out(biometry, nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironmentMechanismBiometry.isLockedOut"},
      {"biometry hash: no handle",
       [&](Outputs&, char** e) { return la_environment_mechanism_biometry_get_state_hash(nullptr, nullptr, nullptr, e); },
       kInvalid, "missing `LAEnvironmentMechanism` handle"},
      {"biometry hash: companion",
       [&](Outputs& o, char** e) {
         // Both output pointers are valid, which leaves the kind of mechanism as the sole reason
         // to refuse.
         return la_environment_mechanism_biometry_get_state_hash(companion, &o.bytes, &o.length, e);
       },
       kInvalid, "handle is not LAEnvironmentMechanismBiometry"},
      {"biometry hash: no length",
       [&](Outputs& o, char** e) {
         // A byte buffer needs both pointers, and one missing is enough to refuse. The pair is
         // checked after the handle, unlike a single output: the case above with no handle passes
         // NULL for both pointers and still gets the message about the handle.
         return la_environment_mechanism_biometry_get_state_hash(biometry, &o.bytes, nullptr, e);
       },
       kInvalid, "missing output pointers for byte buffer"},
      {"sensor: no out",
       [&](Outputs&, char** e) {
         // Here the handle is right and the output is missing. The order between the two is fixed
         // by the isEnrolled case, where both are NULL and the output is reported.
         return la_environment_mechanism_biometry_get_built_in_sensor_inaccessible(biometry, nullptr, e);
       },
       kInvalid, "missing output pointer for LAEnvironmentMechanismBiometry.builtInSensorInaccessible"},
      {"sensor: companion",
       [&](Outputs& o, char** e) {
         return la_environment_mechanism_biometry_get_built_in_sensor_inaccessible(companion, &o.byte, e);
       },
       kInvalid, "handle is not LAEnvironmentMechanismBiometry"},
      {"companion type: no out",
       [&](Outputs&, char** e) { return la_environment_mechanism_companion_get_type(companion, nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironmentMechanismCompanion.type"},
      {"companion type: biometry",
       [&](Outputs& o, char** e) { return la_environment_mechanism_companion_get_type(biometry, &o.int32, e); },
       kInvalid, "handle is not LAEnvironmentMechanismCompanion"},
      {"companion hash: user password",
       [&](Outputs&, char** e) {
         // Wrong kind and no output pointers at once: the kind is reported, because buffer
         // pointers come last for the companion hash too.
         return la_environment_mechanism_companion_get_state_hash(user_password, nullptr, nullptr, e);
       },
       kInvalid, "handle is not LAEnvironmentMechanismCompanion"},
      {"companion hash: present, no bytes",
       [&](Outputs& o, char** e) {
         // This needs a companion whose hash is present. When the hash is absent the same call
         // with a missing pointer succeeds, as MechanismsDescribeTheComputer shows.
         return la_environment_mechanism_companion_get_state_hash(companion, nullptr, &o.length, e);
       },
       kInvalid, "missing output pointers for byte buffer"},
      {"password set: no out",
       [&](Outputs&, char** e) { return la_environment_mechanism_user_password_get_is_set(user_password, nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironmentMechanismUserPassword.isSet"},
      {"password set: companion",
       [&](Outputs& o, char** e) { return la_environment_mechanism_user_password_get_is_set(companion, &o.byte, e); },
       kInvalid, "handle is not LAEnvironmentMechanismUserPassword"},
  });
}

// The version gate sits between two groups of checks. Single output pointers and observer
// callbacks are checked before it and give kInvalid; handles, kinds, indexes and buffer pointers
// come after it and are hidden by kBridgeFailed. So current_user with no output is invalid even on
// 14, while get_state with a NULL handle reports the version.
TEST_F(Environment, SystemFourteenRefusesEveryFunctionButTheReleasesAfterTheChecksBeforeItsGate) {
  // The gate looks at the system at the time of the call. The fixture's handles were made while it
  // was still open, so real ones can be passed here and are refused all the same.
  with_system(14);
  // A real context this time, so an unexpected call to either function is recorded here and can be
  // checked after the table.
  Seen seen;
  auto changed = Seen::changed;
  auto release = Seen::release;
  // The message names the type whose function was called: a state getter says LAEnvironmentState,
  // and isEnrolled says LAEnvironmentMechanismBiometry even when it is handed a companion. Getters
  // shared by all mechanisms name the general LAEnvironmentMechanism.
  expect_each_fails_at_its_check({
      {"current user", [](Outputs& o, char** e) { return la_environment_current_user(&o.handle, e); }, kBridgeFailed,
       "LAEnvironment requires macOS 15.0"},
      {"current user: no out first", [](Outputs&, char** e) { return la_environment_current_user(nullptr, e); },
       kInvalid, "missing output pointer for LAEnvironment"},
      {"state: gate before the handle",
       [](Outputs& o, char** e) { return la_environment_get_state(nullptr, &o.handle, e); }, kBridgeFailed,
       "LAEnvironment requires macOS 15.0"},
      {"add: gate first", [](Outputs&, char** e) { return la_environment_add_observer(nullptr, nullptr, e); },
       kBridgeFailed, "LAEnvironment requires macOS 15.0"},
      {"remove: gate first", [](Outputs&, char** e) { return la_environment_remove_observer(nullptr, nullptr, e); },
       kBridgeFailed, "LAEnvironment requires macOS 15.0"},
      {"observer",
       [&](Outputs& o, char** e) { return la_environment_observer_new(changed, release, &seen, &o.handle, e); },
       kBridgeFailed, "LAEnvironment requires macOS 15.0"},
      {"observer: release callback first",
       [&](Outputs& o, char** e) { return la_environment_observer_new(changed, nullptr, &seen, &o.handle, e); },
       kInvalid, "missing release callback for LAEnvironmentObserver"},
      {"state biometry",
       [&](Outputs& o, char** e) { return la_environment_state_get_biometry(nullptr, &o.handle, e); }, kBridgeFailed,
       "LAEnvironmentState requires macOS 15.0"},
      {"companion at: gate before the index",
       [&](Outputs& o, char** e) { return la_environment_state_get_companion_at(state, -5, &o.handle, e); },
       kBridgeFailed, "LAEnvironmentState requires macOS 15.0"},
      {"all count", [&](Outputs& o, char** e) { return la_environment_state_get_all_mechanism_count(state, &o.int64, e); },
       kBridgeFailed, "LAEnvironmentState requires macOS 15.0"},
      {"usable", [&](Outputs& o, char** e) { return la_environment_mechanism_get_is_usable(nullptr, &o.byte, e); },
       kBridgeFailed, "LAEnvironmentMechanism requires macOS 15.0"},
      {"name", [&](Outputs& o, char** e) { return la_environment_mechanism_get_localized_name(biometry, &o.text, e); },
       kBridgeFailed, "LAEnvironmentMechanism requires macOS 15.0"},
      {"enrolled: gate before the kind",
       [&](Outputs& o, char** e) { return la_environment_mechanism_biometry_get_is_enrolled(companion, &o.byte, e); },
       kBridgeFailed, "LAEnvironmentMechanismBiometry requires macOS 15.0"},
      {"biometry hash",
       [&](Outputs&, char** e) { return la_environment_mechanism_biometry_get_state_hash(biometry, nullptr, nullptr, e); },
       kBridgeFailed, "LAEnvironmentMechanismBiometry requires macOS 15.0"},
      {"companion type",
       [&](Outputs& o, char** e) { return la_environment_mechanism_companion_get_type(companion, &o.int32, e); },
       kBridgeFailed, "LAEnvironmentMechanismCompanion requires macOS 15.0"},
      {"companion hash",
       [&](Outputs&, char** e) { return la_environment_mechanism_companion_get_state_hash(companion, nullptr, nullptr, e); },
       kBridgeFailed, "LAEnvironmentMechanismCompanion requires macOS 15.0"},
      {"password set",
       [&](Outputs& o, char** e) { return la_environment_mechanism_user_password_get_is_set(user_password, &o.byte, e); },
       kBridgeFailed, "LAEnvironmentMechanismUserPassword requires macOS 15.0"},
  });
  EXPECT_EQ(seen.released.load(), 0);  // nothing was made, so nothing is released
  // The releases work on every system.
  void* extra = nullptr;
  // All four calls receive NULL, extra included. Nothing is compared: the check is that they
  // return normally while the system is still 14.
  la_environment_release(nullptr);
  la_environment_state_release(extra);
  la_environment_mechanism_release(nullptr);
  la_environment_observer_release(nullptr);
}

// Scripts several computers in turn behind the same environment handle. After each script call a
// new state has to be fetched, because an existing state keeps describing the computer it was
// taken from.
TEST_F(Environment, MechanismsDescribeTheComputer) {
  std::int64_t count = -1;
  ASSERT_EQ(la_environment_state_get_all_mechanism_count(state, &count, nullptr), 0);
  // Fatal, because the loop below uses count as its bound and the name list expects exactly three
  // entries.
  ASSERT_EQ(count, 3);
  std::vector<std::string> names;
  for (std::int64_t i = 0; i < count; ++i) {
    void* mechanism = nullptr;
    ASSERT_EQ(la_environment_state_get_all_mechanism_at(state, i, &mechanism, nullptr), 0);
    names.push_back(text(la_environment_mechanism_get_localized_name, mechanism));
    // Every index lookup hands out a handle of its own, so it is released inside the loop, after
    // the name has been read.
    la_environment_mechanism_release(mechanism);
  }
  // Compares the order as well as the names: biometry first, then the password, then companions.
  // Callers that walk the list by index see this order.
  EXPECT_EQ(names, (std::vector<std::string>{"Touch ID", "Login Password", "Companion device"}));
  EXPECT_EQ(text(la_environment_mechanism_get_icon_system_name, biometry), "touchid");
  EXPECT_EQ(flag(la_environment_mechanism_get_is_usable, biometry), 1);
  EXPECT_EQ(flag(la_environment_mechanism_biometry_get_is_enrolled, biometry), 1);
  EXPECT_EQ(flag(la_environment_mechanism_biometry_get_is_locked_out, biometry), 0);
  EXPECT_EQ(flag(la_environment_mechanism_biometry_get_built_in_sensor_inaccessible, biometry), 0);
  EXPECT_EQ(biometry_hash(state).size(), 32u);
  EXPECT_EQ(flag(la_environment_mechanism_user_password_get_is_set, user_password), 1);
  // Reused below for the biometry type and the second companion's type, so each of those reads is
  // asserted to succeed before the value is compared.
  std::int32_t type = -1;
  ASSERT_EQ(la_environment_mechanism_companion_get_type(companion, &type, nullptr), 0);
  EXPECT_EQ(type, 1);
  std::int64_t companions = -1;
  ASSERT_EQ(la_environment_state_get_companion_count(state, &companions, nullptr), 0);
  EXPECT_EQ(companions, 1);

  // Another computer: Optic ID, locked out, no login password, an unnamed companion that is away.
  la::Profile p = profile();
  // The type given here decides the name and comes back unchanged from the type getter: 4 yields
  // "Optic ID" and then 4.
  p.biometry_type = 4;
  // A locked out sensor still has a biometry mechanism. It reports locked out as 1 and usable as
  // 0, so a caller can tell it from a missing sensor.
  p.hardware = la::Hardware::LockedOut;
  p.passcode_set = false;
  p.companions = {la::Companion{2, "ring", false}};
  script(p);
  void* now = nullptr;
  // Fetched after script, through the environment handle the fixture made before the computer was
  // changed. The handle follows the current computer; the states taken from it do not.
  ASSERT_EQ(la_environment_get_state(environment, &now, nullptr), 0);
  void* bio = nullptr;
  void* pw = nullptr;
  void* other = nullptr;
  ASSERT_EQ(la_environment_state_get_biometry(now, &bio, nullptr), 0);
  ASSERT_EQ(la_environment_state_get_user_password(now, &pw, nullptr), 0);
  ASSERT_EQ(la_environment_state_get_companion_at(now, 0, &other, nullptr), 0);
  EXPECT_EQ(text(la_environment_mechanism_get_localized_name, bio), "Optic ID");
  ASSERT_EQ(la_environment_mechanism_biometry_get_biometry_type(bio, &type, nullptr), 0);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(flag(la_environment_mechanism_biometry_get_is_locked_out, bio), 1);
  EXPECT_EQ(flag(la_environment_mechanism_get_is_usable, bio), 0);
  // The password mechanism exists even when no password is set, and isSet is what carries the
  // difference.
  EXPECT_EQ(flag(la_environment_mechanism_user_password_get_is_set, pw), 0);
  ASSERT_EQ(la_environment_mechanism_companion_get_type(other, &type, nullptr), 0);
  // This companion reports type 0, where the fixture's own reports 1. Being away makes it unusable
  // but does not remove it from the state.
  EXPECT_EQ(type, 0);
  EXPECT_EQ(flag(la_environment_mechanism_get_is_usable, other), 0);
  // An absent companion hash is NULL and 0, even with one pointer missing.
  std::size_t length = 99;
  EXPECT_EQ(la_environment_mechanism_companion_get_state_hash(other, nullptr, &length, nullptr), 0);
  // Length started at 99, so 0 here proves that the call wrote it and did not merely return
  // success.
  EXPECT_EQ(length, 0u);
  for (void* h : {now, bio, pw, other}) la_environment_release(h);

  // No sensor: no biometry mechanism at all; not enrolled: a mechanism with an empty hash.
  p = profile();
  // Starts again from the plain profile, so the lockout, the missing password and the companion of
  // the previous computer do not carry over.
  p.hardware = la::Hardware::NoSensor;
  script(p);
  ASSERT_EQ(la_environment_get_state(environment, &now, nullptr), 0);
  // A non-null placeholder, so the NULL checked below must have been written by the call. A
  // missing mechanism is reported as success with a NULL handle and not as an error.
  bio = reinterpret_cast<void*>(0x1);
  ASSERT_EQ(la_environment_state_get_biometry(now, &bio, nullptr), 0);
  EXPECT_EQ(bio, nullptr);
  ASSERT_EQ(la_environment_state_get_all_mechanism_count(now, &count, nullptr), 0);
  // With neither a sensor nor a companion, the login password is the one mechanism left of the
  // three seen at the start.
  EXPECT_EQ(count, 1);
  // Released before now is used for the next state; the pointer would otherwise be overwritten and
  // the handle leaked.
  la_environment_state_release(now);
  // Edits the same profile, so the sensor's condition is the one difference from the computer just
  // tested.
  p.hardware = la::Hardware::NotEnrolled;
  script(p);
  ASSERT_EQ(la_environment_get_state(environment, &now, nullptr), 0);
  // The helper expects both of its calls to succeed, so this also shows that a mechanism exists
  // and that an empty hash is not an error.
  EXPECT_TRUE(biometry_hash(now).empty());
  la_environment_state_release(now);
}

// The first half shows that a state does not follow the computer, the second that a mechanism does
// not depend on the state it came from.
TEST_F(Environment, StatesAreSnapshotsAndMechanismsOutliveTheirState) {
  const auto before = biometry_hash(state);
  // Edits the running computer in place, where script would replace the whole profile.
  platform().change([](la::Profile& p) { p.enrolment = "enrolment-2"; });
  EXPECT_EQ(biometry_hash(state), before);  // the old handle still holds the old state
  void* now = nullptr;
  ASSERT_EQ(la_environment_get_state(environment, &now, nullptr), 0);
  // Without this the check above would prove little: it shows that the new enrolment does alter
  // the hash, so the old handle kept its value because it is a snapshot.
  EXPECT_NE(biometry_hash(now), before);
  la_environment_state_release(now);

  la_environment_state_release(state);
  // The member must not keep pointing at a released handle, or a later release through the fixture
  // would release it a second time.
  state = nullptr;
  // The biometry handle was obtained before the state was released, and it still answers.
  EXPECT_EQ(flag(la_environment_mechanism_biometry_get_is_enrolled, biometry), 1);
}

// Follows one observer through its life: added twice, told of a change, removed, added again, and
// finally released while still registered. The steps build on each other, since seen.count() is
// never reset and stays at 1 after the first real change.
TEST_F(Environment, ObserversAreToldOfEachChangeWithTheStateBeforeIt) {
  // Declared before the observer is made and still alive when the observer is released, so the
  // context is valid for both functions.
  Seen seen;
  void* watching = nullptr;
  ASSERT_EQ(la_environment_observer_new(Seen::changed, Seen::release, &seen, &watching, nullptr), 0);
  ASSERT_EQ(la_environment_add_observer(environment, watching, nullptr), 0);
  // If the second add registered the observer again, the change below would be delivered twice and
  // the count would be 2.
  ASSERT_EQ(la_environment_add_observer(environment, watching, nullptr), 0);  // once is enough
  // Taken after the observer has been made and added, so that a later difference comes from the
  // handles passed to the callback alone.
  const std::size_t handles_before = tavrin::la_bridge::live_handles();
  const auto before = biometry_hash(state);

  // A callback that leaves the profile with the values it already had must not be announced. The
  // fixture's enrolment is already "enrolment-1".
  platform().change([](la::Profile& p) { p.enrolment = "enrolment-1"; });  // no change at all
  EXPECT_EQ(seen.count(), 0u);
  platform().change([](la::Profile& p) { p.enrolment = "enrolment-2"; });
  ASSERT_EQ(seen.count(), 1u);
  // Read without the lock, which is fine once change has returned, because the observer is called
  // before that. The same holds for the count just above.
  auto [env, old_state] = seen.changes[0];
  // The second handle describes the computer as it was before the change, although the callback
  // ran because of the change.
  EXPECT_EQ(biometry_hash(old_state), before);
  void* current = nullptr;
  // The environment handle from the callback is a working one: asked for its state it gives the
  // new enrolment, not the old.
  ASSERT_EQ(la_environment_get_state(env, &current, nullptr), 0);
  EXPECT_NE(biometry_hash(current), before);
  // Has to go before the handles are counted, or the difference would be 3 and not 2.
  la_environment_state_release(current);
  // The callee owns the two new handles.
  EXPECT_EQ(tavrin::la_bridge::live_handles(), handles_before + 2);
  la_environment_release(env);
  la_environment_state_release(old_state);
  EXPECT_EQ(tavrin::la_bridge::live_handles(), handles_before);

  // One removal is enough although add was called twice, which again shows that the second add had
  // no effect of its own.
  ASSERT_EQ(la_environment_remove_observer(environment, watching, nullptr), 0);
  // The fixture has a companion, so clearing the list is a real change. The silence that follows
  // is due to the removal.
  platform().change([](la::Profile& p) { p.companions.clear(); });
  EXPECT_EQ(seen.count(), 1u);
  EXPECT_EQ(seen.released.load(), 0);  // removed, but not ended

  // A removed observer can be registered again. This sets up the last step, where the handle goes
  // away while the environment still lists it.
  ASSERT_EQ(la_environment_add_observer(environment, watching, nullptr), 0);
  la_environment_observer_release(watching);
  EXPECT_EQ(seen.released.load(), 1);  // the last reference went with the handle
  // Another real change, made after the observer has ended. Had the registration kept the observer
  // alive, the count would now be 2; a second release would show as 2 in released.
  platform().change([](la::Profile& p) { p.passcode_set = false; });
  EXPECT_EQ(seen.count(), 1u);
  EXPECT_EQ(seen.released.load(), 1);
}

// When creation fails the context stays with the caller: release is not called for it, and no
// half-made observer is left to hear of changes.
TEST_F(Environment, RefusedObserverNeverCallsEitherFunction) {
  Seen seen;
  // A marker that is not a valid handle. It must come back unchanged, since a refused call does
  // not write its output, not even NULL.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(la_environment_observer_new(Seen::changed, nullptr, &seen, &out, nullptr), kInvalid);
  EXPECT_EQ(la_environment_observer_new(nullptr, Seen::release, &seen, &out, nullptr), kInvalid);
  EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
  // A real change, so that an observer registered by mistake would have something to report.
  platform().change([](la::Profile& p) { p.enrolment = "enrolment-3"; });
  EXPECT_EQ(seen.count(), 0u);
  EXPECT_EQ(seen.released.load(), 0);
}

}  // namespace
}  // namespace tavrin::testing_support
