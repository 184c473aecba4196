#pragma once
// The platform's policy values.

#include <cstdint>

namespace tavrin::platform::localauth::policies {

inline constexpr std::int64_t biometrics = 1;
inline constexpr std::int64_t device_owner = 2;
inline constexpr std::int64_t companion = 3;
inline constexpr std::int64_t biometrics_or_companion = 4;

/// Whether `policy` authenticates with biometry alone or with biometry or a companion.
inline bool uses_biometry(std::int64_t policy) { return policy == biometrics || policy == biometrics_or_companion; }

}  // namespace tavrin::platform::localauth::policies
