#pragma once
// The policies a caller may ask to evaluate.

#include <cstdint>

namespace tavrin::local_authentication {

/// An authentication policy, valued as the bridge's policy value. The watch names are the older
/// names of the companion policies and share their values; wrist detection is not offered.
enum class LAPolicy : std::int32_t {
  DeviceOwnerAuthenticationWithBiometrics = 1,
  DeviceOwnerAuthentication = 2,
  DeviceOwnerAuthenticationWithCompanion = 3,
  DeviceOwnerAuthenticationWithBiometricsOrCompanion = 4,
  DeviceOwnerAuthenticationWithWatch = 3,
  DeviceOwnerAuthenticationWithBiometricsOrWatch = 4,
};

/// The bridge's value for `policy`.
constexpr std::int32_t bridge_value(LAPolicy policy) { return static_cast<std::int32_t>(policy); }

}  // namespace tavrin::local_authentication
