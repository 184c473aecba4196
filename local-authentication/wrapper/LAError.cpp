#include "local-authentication/wrapper/LAError.h"

#include <array>
#include <utility>

namespace tavrin::local_authentication {
namespace {

using Variant = LAError::Variant;

struct FixedCode {
  Variant variant;
  std::int32_t code;
};

constexpr std::array<FixedCode, 18> kFixedCodes{{
    {Variant::InvalidArgument, -10000},
    {Variant::TimedOut, -10001},
    {Variant::BridgeFailed, -10002},
    {Variant::AuthenticationFailed, -1},
    {Variant::UserCancel, -2},
    {Variant::UserFallback, -3},
    {Variant::SystemCancel, -4},
    {Variant::PasscodeNotSet, -5},
    {Variant::BiometryNotAvailable, -6},
    {Variant::BiometryNotEnrolled, -7},
    {Variant::BiometryLockout, -8},
    {Variant::AppCancel, -9},
    {Variant::InvalidContext, -10},
    {Variant::NotInteractive, -1004},
    {Variant::CompanionNotAvailable, -11},
    {Variant::BiometryNotPaired, -12},
    {Variant::BiometryDisconnected, -13},
    {Variant::InvalidDimensions, -14},
}};

}  // namespace

LAError::LAError(Variant variant, std::int32_t code, std::string message)
    : variant_(variant),
      code_(code),
      message_(std::move(message)),
      text_(message_ + " (code " + std::to_string(code_) + ")") {}

LAError LAError::from_code(std::int32_t code, std::string message) {
  for (const FixedCode& f : kFixedCodes)
    if (f.code == code) return LAError(f.variant, code, std::move(message));
  return LAError(Variant::Other, code, std::move(message));
}

}  // namespace tavrin::local_authentication
