#pragma once
// Policy and biometry values as they cross the boundary.

#include <cstdint>

namespace tavrin::la_bridge {

/// The platform policy for a bridge policy value (1 to 4 pass through). 5 (wrist detection) is
/// `bridgeFailed`; any other value is `invalidArgument` "unsupported policy value: <n>".
std::int64_t platform_policy(std::int32_t value);

/// The biometry type the bridge reports for the platform's raw value: 0, 1 and 2 pass through; 4
/// (Optic ID) only on system 14 or later; everything else is 0.
std::int32_t reported_biometry_type(std::int64_t raw, int system_major);

}  // namespace tavrin::la_bridge
