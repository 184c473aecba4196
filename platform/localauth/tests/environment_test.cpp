// The simulated computer's environment and domain state: what the hardware allows, hashes that
// follow the enrolment and the pairings, and observers told about changes.

#include <gtest/gtest.h>

#include <thread>

#include "platform/localauth/service.h"

namespace tavrin::platform::localauth {
namespace {

// Records each change it is told about.
struct Recorder : EnvironmentObserver {
  // Keeps the arguments and the calling thread, so a test can check afterwards who was told, with
  // which old state, and where.
  void state_did_change(const std::shared_ptr<Environment>& environment,
                        const std::shared_ptr<const EnvironmentState>& old_state) override {
    environments.push_back(environment);
    old_states.push_back(old_state);
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::shared_ptr<Environment>> environments;
  std::vector<std::shared_ptr<const EnvironmentState>> old_states;
  std::vector<std::thread::id> threads;
};

// Runs each row on a fresh service with no scripted preflight, so the answer comes from the
// simulated hardware. The rows leave passcode_set at its default and rely on it being true, since
// a missing passcode would refuse them all.
TEST(CompanionPreflight, CompanionsAnswerTheirPoliciesAndStandInForBiometry) {
  struct Case {
    Hardware hardware;
    std::vector<Companion> companions;
    bool inaccessible;
    std::int64_t policy;
    std::int64_t code;  // 0: can evaluate
  };
  // The two companions differ only in the usable flag, so a different answer between paired rows
  // comes from that flag.
  const Companion near{1, "watch", true};
  const Companion away{1, "watch", false};
  const Case cases[] = {
      {Hardware::Ready, {near}, false, policies::companion, 0},
      {Hardware::Ready, {away}, false, policies::companion, codes::companion_not_available},
      {Hardware::NoSensor, {near}, false, policies::biometrics_or_companion, 0},
      {Hardware::NoSensor, {away}, false, policies::biometrics_or_companion, codes::biometry_not_available},
      {Hardware::LockedOut, {near}, false, policies::biometrics, codes::biometry_lockout},
      {Hardware::Ready, {}, true, policies::biometrics, codes::biometry_not_available},
      {Hardware::Ready, {}, true, policies::device_owner, 0},
  };
  for (const Case& c : cases) {
    // Labels a failure with the hardware value in hundreds plus the policy.
    SCOPED_TRACE(static_cast<int>(c.hardware) * 100 + c.policy);
    Profile profile;
    profile.hardware = c.hardware;
    profile.companions = c.companions;
    profile.sensor_inaccessible = c.inaccessible;
    Service service(profile);
    Preflight answer = service.preflight(c.policy);
    EXPECT_EQ(answer.can_evaluate, c.code == 0);
    // A missing error counts as 0, so the rows that can evaluate also prove that no error came
    // with the answer.
    EXPECT_EQ(answer.error ? answer.error->code : 0, c.code);
  }
}

TEST(DomainStateHashes, NameTheEnrolledSetAndThePairingsWhateverTheirOrder) {
  Profile a;
  a.companions = {{1, "watch", true}, {2, "ring", true}};
  Profile b = a;
  // Same pairings in the other order: the equal hashes below show that the list's order does not
  // matter.
  std::swap(b.companions[0], b.companions[1]);
  const DomainState first = domain_state_of(a);
  const DomainState second = domain_state_of(b);
  EXPECT_EQ(first.hash, second.hash);
  EXPECT_EQ(first.companion_hash, second.companion_hash);
  EXPECT_EQ(first.companion_types.size(), 2u);

  Profile enrolled_again = a;
  // Only the enrolment changes, so the biometry hash and the overall hash must move while the
  // companion hash stays.
  enrolled_again.enrolment = "enrolment-2";
  const DomainState changed = domain_state_of(enrolled_again);
  EXPECT_NE(changed.biometry_hash, first.biometry_hash);
  EXPECT_NE(changed.hash, first.hash);
  EXPECT_EQ(changed.companion_hash, first.companion_hash);

  Profile repaired = a;
  // The companion keeps its type and gets a new pairing, so the hash for type 1 changes and the
  // one for type 2 does not.
  repaired.companions[0].pairing = "watch-new";
  const DomainState repaired_state = domain_state_of(repaired);
  EXPECT_NE(repaired_state.companion_hash_for(1), first.companion_hash_for(1));
  EXPECT_EQ(repaired_state.companion_hash_for(2), first.companion_hash_for(2));
  EXPECT_EQ(repaired_state.biometry_hash, first.biometry_hash);
  // A type with no paired companion has no hash at all.
  EXPECT_EQ(first.companion_hash_for(3), std::nullopt);

  // The biometry type is part of what the hash names.
  Profile face = a;
  // The enrolment stays equal, so the difference can come from the type alone. This needs the
  // default type to be something other than 2.
  face.biometry_type = 2;
  EXPECT_NE(domain_state_of(face).biometry_hash, first.biometry_hash);
}

// Follows one observer through a change that does not show, one that does, and its own
// destruction.
TEST(EnvironmentObservers, AreToldOnlyOfRealChangesOnTheChangingThreadAndHeldWeakly) {
  Service service(Profile{});
  auto environment = service.current_user_environment();
  EXPECT_EQ(environment, service.current_user_environment());  // one object for the service
  auto recorder = std::make_shared<Recorder>();
  environment->add_observer(recorder);
  // Taken before any change, to compare with the old state the observer is handed later.
  const auto before = environment->state();

  service.change([](Profile& p) { p.prompt_log = "elsewhere"; });  // nothing the environment shows
  EXPECT_TRUE(recorder->old_states.empty());
  service.change([](Profile& p) { p.hardware = Hardware::LockedOut; });
  // Asserted, not just expected, because the lines below index the first element.
  ASSERT_EQ(recorder->old_states.size(), 1u);
  EXPECT_TRUE(recorder->old_states[0]->same_as(*before));
  EXPECT_EQ(recorder->environments[0], environment);
  // Observers are called inside change on the caller's thread, which is why the test reads the
  // recorder without waiting.
  EXPECT_EQ(recorder->threads[0], std::this_thread::get_id());
  EXPECT_FALSE(environment->state()->same_as(*before));
  EXPECT_TRUE(environment->state()->biometry->as<BiometryDetails>()->locked_out);

  std::weak_ptr<Recorder> weak = recorder;
  recorder.reset();  // the environment does not keep it alive
  EXPECT_TRUE(weak.expired());
  // A real change with the only observer gone: the notification has to pass over the expired
  // entry.
  service.change([](Profile& p) { p.hardware = Hardware::Ready; });
}

// Removal happens from inside the callback, so the notification must tolerate its list of
// observers changing under way.
TEST(EnvironmentObservers, AnObserverMayRemoveItselfWhileItIsTold) {
  Service service(Profile{});
  auto environment = service.current_user_environment();
  struct Leaving : EnvironmentObserver {
    int told = 0;
    void state_did_change(const std::shared_ptr<Environment>& env, const std::shared_ptr<const EnvironmentState>&) override {
      ++told;
      env->remove_observer(this);
    }
  };
  auto leaving = std::make_shared<Leaving>();
  environment->add_observer(leaving);
  service.change([](Profile& p) { p.passcode_set = false; });
  // A second real change, back to the start. An observer still registered would bring the count to
  // 2.
  service.change([](Profile& p) { p.passcode_set = true; });
  EXPECT_EQ(leaving->told, 1);
}

// The data folder is checked in every build, but the enrolment and the companions are taken from
// the variables only in test builds.
TEST(ProfileFromEnvironment, ReadsEnrolmentCompanionsAndTheDataFolder) {
  // A companion item is a type, a colon and a pairing, with an optional ":away" that makes it
  // unusable. Of the five items, "bogus" has no colon, ":empty" no type and "3:" no pairing, which
  // leaves types 1 and 2.
  const std::pair<const char*, const char*> vars[] = {
      {"TAVRIN_LOCALAUTH_ENROLMENT", "two-fingers"},
      {"TAVRIN_LOCALAUTH_COMPANIONS", "1:watch-a,2:ring:away,bogus,:empty,3:"},
      {"TAVRIN_DATA_DIR", "/tmp/profile-a"},
  };
  for (auto [name, value] : vars) setenv(name, value, 1);
  Profile profile = profile_from_environment();
  EXPECT_EQ(profile.data_folder, std::filesystem::path("/tmp/profile-a"));
  // With this gone the folder comes from XDG_DATA_HOME, where the application's own subfolder is
  // appended; the first variable was used as it stands.
  unsetenv("TAVRIN_DATA_DIR");
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Copied because the setenv below may invalidate the pointer getenv returned. The pointer itself
  // is later tested only for null, to tell an unset variable from an empty one.
  const std::string saved_xdg = xdg ? xdg : "";
  setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(profile_from_environment().data_folder, std::filesystem::path("/tmp/xdg/com.holbek.tavrin"));
  if (xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  // Cleared before the checks below, since a failing ASSERT returns at once and would leave the
  // variables set for later tests.
  for (auto [name, value] : vars) unsetenv(name);
#if TAVRIN_TEST_BUILD
  EXPECT_EQ(profile.enrolment, "two-fingers");
  ASSERT_EQ(profile.companions.size(), 2u);  // the three items that do not parse are skipped
  EXPECT_EQ(profile.companions[0].pairing, "watch-a");
  EXPECT_TRUE(profile.companions[0].usable);
  EXPECT_EQ(profile.companions[1].type, 2);
  EXPECT_FALSE(profile.companions[1].usable);
#else
  // Here the variables are ignored, and the profile keeps its default enrolment and has no
  // companions.
  EXPECT_EQ(profile.enrolment, "enrolment-1");
  EXPECT_TRUE(profile.companions.empty());
#endif
}

}  // namespace
}  // namespace tavrin::platform::localauth
