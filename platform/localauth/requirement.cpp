/*
 * Maps an authentication requirement to the policy its prompt is evaluated with and to the text it
 * is stored as. encode and decode mirror each other, so a new kind needs a branch in both and in
 * policy. Changing one of the texts makes requirements already stored with it unreadable.
 */
#include "platform/localauth/requirement.h"

#include "platform/localauth/policies.h"

namespace tavrin::platform::localauth {
namespace {

constexpr std::string_view kWithFallback = "biometry-with-fallback:";

}  // namespace

std::int64_t AuthenticationRequirement::policy() const {
  switch (kind) {
    case Kind::biometry:
    case Kind::biometry_current_set: return policies::biometrics;
    // Both fallbacks let the login password stand in for biometry.
    case Kind::biometry_with_fallback:
    case Kind::platform_default: return policies::device_owner;
  }
  // Reached only for a value outside the enumeration, as the switch covers each named kind.
  return policies::device_owner;
}

std::string AuthenticationRequirement::encode() const {
  switch (kind) {
    case Kind::biometry: return "biometry";
    case Kind::biometry_current_set: return "biometry-current-set";
    case Kind::biometry_with_fallback: {
      // A missing fallback is written as "default", so decode brings it back as a non-null
      // fallback of the platform_default kind.
      const bool passcode = fallback && fallback->kind == BiometryFallbackRequirement::Kind::device_passcode;
      return std::string(kWithFallback) + (passcode ? "device-passcode" : "default");
    }
    case Kind::platform_default: return "default";
  }
  return "default";
}

std::optional<AuthenticationRequirement> AuthenticationRequirement::decode(std::string_view text) {
  if (text == "default") return AuthenticationRequirement{Kind::platform_default, nullptr};
  if (text == "biometry") return AuthenticationRequirement{Kind::biometry, nullptr};
  if (text == "biometry-current-set") return AuthenticationRequirement{Kind::biometry_current_set, nullptr};
  if (!text.starts_with(kWithFallback)) return std::nullopt;
  // "biometry-with-fallback:device-passcode" leaves "device-passcode" here; an empty or unknown
  // remainder is refused below.
  text.remove_prefix(kWithFallback.size());
  BiometryFallbackRequirement fallback;
  if (text == "device-passcode") fallback.kind = BiometryFallbackRequirement::Kind::device_passcode;
  else if (text != "default") return std::nullopt;
  return AuthenticationRequirement{Kind::biometry_with_fallback,
                                   std::make_shared<const BiometryFallbackRequirement>(fallback)};
}

}  // namespace tavrin::platform::localauth
