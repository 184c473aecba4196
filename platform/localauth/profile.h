#pragma once
// The simulated computer: its biometric hardware and the answers scripted for it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/localauth/outcome.h"

namespace tavrin::platform::localauth {

/// The state of the biometric sensor.
enum class Hardware { NoSensor, NotEnrolled, LockedOut, Ready };

/// Everything the software platform answers from. The defaults are a computer with an enrolled
/// Touch ID sensor and a login password, prompting a person through a dialog.
struct Profile {
  Hardware hardware = Hardware::Ready;
  bool passcode_set = true;
  /// Raw biometry type the platform reports (1 Touch ID); absent means 0 without a sensor, else 1.
  std::optional<std::int64_t> biometry_type;
  /// Major version of the running system.
  int system_major = 15;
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

/// Reads the profile that test runs script through TAVRIN_LOCALAUTH_* environment variables.
/// Product builds ignore the environment and answer the default profile.
Profile profile_from_environment();

}  // namespace tavrin::platform::localauth
