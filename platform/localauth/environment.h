#pragma once
// The current user's authentication environment: its state, the mechanisms the state lists, and
// observers told about every change of the state.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/localauth/bytes.h"
#include "platform/localauth/computer.h"
#include "platform/localauth/profile.h"

namespace tavrin::platform::localauth {


/// What only a biometry mechanism reports.
struct BiometryDetails {
  std::int64_t biometry_type = 0;
  bool enrolled = false;
  bool locked_out = false;
  /// Hash of the enrolled set; empty (never absent) when nothing is enrolled.
  Bytes state_hash;
  bool built_in_sensor_inaccessible = false;
  bool operator==(const BiometryDetails&) const = default;
};

/// What only a companion mechanism reports.
struct CompanionDetails {
  std::int64_t type = 0;
  /// Hash of the pairing; absent while the companion cannot authenticate.
  std::optional<Bytes> state_hash;
  bool operator==(const CompanionDetails&) const = default;
};

/// What only the user-password mechanism reports.
struct UserPasswordDetails {
  bool is_set = false;
  bool operator==(const UserPasswordDetails&) const = default;
};

/// One way of authenticating that the environment lists, of one of three kinds.
struct EnvironmentMechanism {
  bool usable = false;
  std::string localized_name;
  std::string icon_system_name;
  std::variant<BiometryDetails, CompanionDetails, UserPasswordDetails> details;

  /// The details if the mechanism is of kind `Details`, else nullptr.
  template <class Details>
  const Details* as() const {
    return std::get_if<Details>(&details);
  }
  bool operator==(const EnvironmentMechanism&) const = default;
};

using MechanismPtr = std::shared_ptr<const EnvironmentMechanism>;

/// A snapshot of the environment; it never changes once made.
struct EnvironmentState {
  /// The biometry mechanism; nullptr without a sensor.
  MechanismPtr biometry;
  /// The user-password mechanism (always listed).
  MechanismPtr user_password;
  /// One mechanism per paired companion.
  std::vector<MechanismPtr> companions;
  /// Every mechanism above: biometry, user password, then the companions.
  std::vector<MechanismPtr> all_mechanisms;

  /// Whether both snapshots describe the same mechanisms with the same properties.
  bool same_as(const EnvironmentState& other) const;
};

/// The environment state of the computer described by `profile`.
std::shared_ptr<const EnvironmentState> environment_state_of(const Profile& profile);

class Environment;

/// Told about every change of an environment's state.
class EnvironmentObserver {
 public:
  virtual ~EnvironmentObserver() = default;
  /// Called on the thread that made the change, with the environment and its state before it.
  virtual void state_did_change(const std::shared_ptr<Environment>& environment,
                                const std::shared_ptr<const EnvironmentState>& old_state) = 0;
};

/// The current user's environment. Observers are held weakly: releasing an observer's last owner
/// ends it even while it is registered.
class Environment : public std::enable_shared_from_this<Environment> {
 public:
  explicit Environment(Computer& computer) : computer_(computer) {}

  /// The state right now.
  std::shared_ptr<const EnvironmentState> state() const;
  /// Registers `observer`; registering it twice tells it once.
  void add_observer(const std::shared_ptr<EnvironmentObserver>& observer);
  /// Unregisters `observer`; one that is not registered is ignored.
  void remove_observer(const EnvironmentObserver* observer);
  /// Tells every live observer that the state changed from `old_state`.
  void notify(const std::shared_ptr<const EnvironmentState>& old_state);

 private:
  Computer& computer_;
  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<EnvironmentObserver>> observers_;
};

}  // namespace tavrin::platform::localauth
