#pragma once
// The simulated computer: its biometric hardware and the answers scripted for it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/localauth/outcome.h"

namespace tavrin::platform::localauth {

/// The state of the biometric sensor.
enum class Hardware { NoSensor, NotEnrolled, LockedOut, Ready };

/// A companion device paired with the computer.
struct Companion {
  /// Raw companion type as the platform reports it (1 is the one kind the bridge names).
  std::int64_t type = 1;
  /// Identifies the pairing; pairing again changes the companion's state hashes.
  std::string pairing;
  /// Whether it can authenticate right now (nearby, unlocked).
  bool usable = true;
};

/// Everything the software platform answers from. The defaults are a computer with an enrolled
/// Touch ID sensor and a login password, prompting a person through a dialog.
struct Profile {
  Hardware hardware = Hardware::Ready;
  bool passcode_set = true;
  /// Raw biometry type the platform reports (1 Touch ID); absent means 0 without a sensor, else 1.
  std::optional<std::int64_t> biometry_type;
  /// Identifies the enrolled biometric set: enrolling or removing a finger gives a new value, and
  /// with it new biometry state hashes.
  std::string enrolment = "enrolment-1";
  /// The built-in sensor cannot be reached (a closed lid with an external display).
  bool sensor_inaccessible = false;
  /// Paired companion devices, none by default.
  std::vector<Companion> companions;
  /// Major version of the running system: 15 has the environment and domain-state features, 14
  /// does not.
  int system_major = 15;
  /// The profile's data folder; the right store keeps its file under it.
  std::filesystem::path data_folder;
  /// When set, every preflight answers this instead of what the hardware implies.
  std::optional<Outcome> preflight;
  /// Answers of the coming evaluations in order; the last one repeats. Empty: a person answers a dialog.
  std::deque<Outcome> evaluations;
  /// When false, creating a context fails.
  bool contexts_available = true;
  /// Shortens every blocking wait on the platform (honoured only in test builds).
  std::optional<std::chrono::milliseconds> wait_limit;
  /// File that receives one JSON line per prompt shown (honoured only in test builds).
  std::string prompt_log;
};

/// The raw biometry type the platform reports: the scripted value, else 0 without a sensor and 1
/// (Touch ID) with one.
std::int64_t raw_biometry_type(const Profile& profile);

/// Whether a companion that can authenticate right now is paired.
bool companion_usable(const Profile& profile);

/// Reads the profile that test runs script through TAVRIN_LOCALAUTH_* environment variables.
/// Product builds ignore those and answer the default profile; every build takes the data folder
/// from the environment as the shell does.
Profile profile_from_environment();

}  // namespace tavrin::platform::localauth
