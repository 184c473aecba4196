#pragma once
// The domain state of an authentication context: what biometry and which companions it would
// authenticate with, as opaque hashes that change when the enrolment or a pairing changes.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/localauth/bytes.h"
#include "platform/localauth/profile.h"

namespace tavrin::platform::localauth {

/// A snapshot of the domain state; it never changes once made.
struct DomainState {
  /// Raw biometry type of the computer (0 without a sensor).
  std::int64_t biometry_type = 0;
  /// Hash of the enrolled biometric set; absent when nothing is enrolled.
  std::optional<Bytes> biometry_hash;
  /// Raw types of the paired companions, each once, in no particular order.
  std::vector<std::int64_t> companion_types;
  /// Hash of every pairing; absent when no companion is paired.
  std::optional<Bytes> companion_hash;
  /// Hash of the pairings of each companion type.
  std::map<std::int64_t, Bytes> companion_hash_by_type;
  /// Hash of the whole state; absent when neither biometry nor a companion is there.
  std::optional<Bytes> hash;

  /// The hash of the companions of raw type `type`, absent when none of that type is paired.
  std::optional<Bytes> companion_hash_for(std::int64_t type) const;
};

/// The domain state the computer described by `profile` has right now.
DomainState domain_state_of(const Profile& profile);

/// The hash of the enrolled biometric set, absent without a sensor or without enrolment.
std::optional<Bytes> biometry_state_hash(const Profile& profile);

/// The hash of one companion's pairing.
Bytes companion_state_hash(const Companion& companion);

}  // namespace tavrin::platform::localauth
