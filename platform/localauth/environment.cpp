/*
 * Turns a profile into a snapshot of the authentication mechanisms on the computer, and tells
 * registered observers when that snapshot changes. `environment_state_of` builds the snapshot, and
 * `same_as` compares two of them. `Environment` holds its observers weakly under a mutex, so
 * registration does not keep an observer alive. `notify` passes on the old state, and observers
 * can read the current one from the environment they receive.
 */
#include "platform/localauth/environment.h"

#include <algorithm>

#include "platform/localauth/domain_state.h"

namespace tavrin::platform::localauth {
namespace {

std::pair<const char*, const char*> biometry_name_and_icon(std::int64_t type) {
  switch (type) {
    case 1: return {"Touch ID", "touchid"};
    case 2: return {"Face ID", "faceid"};
    case 4: return {"Optic ID", "opticid"};
    default: return {"Biometrics", "lock"};
  }
}

MechanismPtr biometry_mechanism(const Profile& p) {
  // No sensor means no mechanism at all, whereas an unenrolled or locked-out sensor is still
  // listed as unusable.
  if (p.hardware == Hardware::NoSensor) return nullptr;
  BiometryDetails details;
  details.biometry_type = raw_biometry_type(p);
  details.enrolled = p.hardware != Hardware::NotEnrolled;
  details.locked_out = p.hardware == Hardware::LockedOut;
  details.state_hash = biometry_state_hash(p).value_or(Bytes{});
  details.built_in_sensor_inaccessible = p.sensor_inaccessible;
  auto [name, icon] = biometry_name_and_icon(details.biometry_type);
  // Usability is stricter than enrolment: a locked-out sensor has `enrolled` true and a state
  // hash, but `usable` false.
  const bool usable = p.hardware == Hardware::Ready && p.passcode_set && !p.sensor_inaccessible;
  return std::make_shared<EnvironmentMechanism>(EnvironmentMechanism{usable, name, icon, details});
}

MechanismPtr companion_mechanism(const Companion& c) {
  // An unusable companion is listed without a hash.
  CompanionDetails details{c.type, c.usable ? std::optional<Bytes>(companion_state_hash(c)) : std::nullopt};
  return std::make_shared<EnvironmentMechanism>(EnvironmentMechanism{c.usable, "Companion device", "watch", details});
}

}  // namespace

// Compares by value and position, since separate snapshots hold separate mechanism objects. The
// same mechanisms in another order count as a change.
bool EnvironmentState::same_as(const EnvironmentState& other) const {
  if (all_mechanisms.size() != other.all_mechanisms.size()) return false;
  for (std::size_t i = 0; i < all_mechanisms.size(); ++i)
    if (!(*all_mechanisms[i] == *other.all_mechanisms[i])) return false;
  return true;
}

std::shared_ptr<const EnvironmentState> environment_state_of(const Profile& profile) {
  auto state = std::make_shared<EnvironmentState>();
  state->biometry = biometry_mechanism(profile);
  state->user_password = std::make_shared<EnvironmentMechanism>(EnvironmentMechanism{
      profile.passcode_set, "Login Password", "key", UserPasswordDetails{profile.passcode_set}});
  for (const Companion& c : profile.companions) state->companions.push_back(companion_mechanism(c));
  // A missing sensor is left out instead of added as null, because `same_as` dereferences every
  // entry. The order is biometry, password, companions: a sensor and two companions give four
  // entries, no sensor three. The entries are shared with the named fields, not copied.
  if (state->biometry) state->all_mechanisms.push_back(state->biometry);
  state->all_mechanisms.push_back(state->user_password);
  state->all_mechanisms.insert(state->all_mechanisms.end(), state->companions.begin(), state->companions.end());
  return state;
}

std::shared_ptr<const EnvironmentState> Environment::state() const { return computer_.environment_state(); }

// Strong references taken while the list is searched are dropped only after the lock is let go:
// dropping the last one ends an observer, which runs its owner's clean-up.
void Environment::add_observer(const std::shared_ptr<EnvironmentObserver>& observer) {
  // Declared before the lock guard and so destroyed after it, which is what delays the release of
  // these references.
  std::vector<std::shared_ptr<EnvironmentObserver>> seen;
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [](const std::weak_ptr<EnvironmentObserver>& w) { return w.expired(); });
  for (const auto& w : observers_) {
    seen.push_back(w.lock());
    // Adding an observer twice has no effect, so it is told once per change.
    if (seen.back() == observer) return;
  }
  observers_.push_back(observer);
}

void Environment::remove_observer(const EnvironmentObserver* observer) {
  std::vector<std::shared_ptr<EnvironmentObserver>> seen;
  std::lock_guard lock(mutex_);
  // Expired entries are removed along with the requested one; an unknown observer is simply not
  // found.
  std::erase_if(observers_, [&](const std::weak_ptr<EnvironmentObserver>& w) {
    seen.push_back(w.lock());
    return !seen.back() || seen.back().get() == observer;
  });
}

void Environment::notify(const std::shared_ptr<const EnvironmentState>& old_state) {
  std::vector<std::shared_ptr<EnvironmentObserver>> live;
  {
    std::lock_guard lock(mutex_);
    for (const auto& w : observers_)
      if (auto observer = w.lock()) live.push_back(std::move(observer));
  }
  // Outside the lock: an observer may add or remove observers while it is told.
  auto self = shared_from_this();
  // Works on the list as it was collected: an observer removed during the round may still be told,
  // and one added waits for the next change. `live` keeps them all alive until the loop ends.
  for (const auto& observer : live) observer->state_did_change(self, old_state);
}

}  // namespace tavrin::platform::localauth
