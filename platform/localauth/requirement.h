#pragma once
// What a right demands of the user, and what may stand in when biometry cannot be used.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::platform::localauth {

/// What may stand in for biometry. Immutable.
struct BiometryFallbackRequirement {
  enum class Kind { platform_default, device_passcode };
  Kind kind = Kind::platform_default;
};

/// What a right demands. Immutable; one made with a fallback keeps its own reference to it.
struct AuthenticationRequirement {
  enum class Kind { platform_default, biometry, biometry_current_set, biometry_with_fallback };
  Kind kind = Kind::platform_default;
  std::shared_ptr<const BiometryFallbackRequirement> fallback;

  /// The policy the prompt for this requirement is evaluated with.
  std::int64_t policy() const;
  /// Whether a right made with it holds only while the enrolled biometric set stays the same.
  bool binds_enrolment() const { return kind == Kind::biometry_current_set; }
  /// The requirement's stored text form ("default", "biometry", "biometry-current-set",
  /// "biometry-with-fallback:default", "biometry-with-fallback:device-passcode").
  std::string encode() const;
  /// Reads a stored text form; nothing for any other text.
  static std::optional<AuthenticationRequirement> decode(std::string_view text);
};

}  // namespace tavrin::platform::localauth
