#pragma once
// Errors as the local-authentication platform reports them.

#include <cstdint>
#include <exception>
#include <string>

namespace tavrin::platform::localauth {

/// A failure the platform reports: its own numeric code (64 bits wide, as the platform's integers
/// are) and its localized description.
struct PlatformError {
  std::int64_t code = 0;
  std::string message;
};

/// The platform's error codes of local authentication.
namespace codes {
inline constexpr std::int64_t authentication_failed = -1;
inline constexpr std::int64_t user_cancel = -2;
inline constexpr std::int64_t user_fallback = -3;
inline constexpr std::int64_t system_cancel = -4;
inline constexpr std::int64_t passcode_not_set = -5;
inline constexpr std::int64_t biometry_not_available = -6;
inline constexpr std::int64_t biometry_not_enrolled = -7;
inline constexpr std::int64_t biometry_lockout = -8;
inline constexpr std::int64_t app_cancel = -9;
inline constexpr std::int64_t invalid_context = -10;
inline constexpr std::int64_t companion_not_available = -11;
inline constexpr std::int64_t biometry_not_paired = -12;
inline constexpr std::int64_t biometry_disconnected = -13;
inline constexpr std::int64_t invalid_dimensions = -14;
inline constexpr std::int64_t not_interactive = -1004;
}  // namespace codes

/// Status codes of the platform's security services (keys, secrets and the right store).
namespace security_codes {
inline constexpr std::int64_t io = -36;
inline constexpr std::int64_t param = -50;
inline constexpr std::int64_t item_not_found = -25300;
inline constexpr std::int64_t duplicate_item = -25299;
inline constexpr std::int64_t not_available = -25291;
inline constexpr std::int64_t decode = -26275;
inline constexpr std::int64_t verify_failed = -67808;
}  // namespace security_codes

/// A platform error on its way out of an operation that reports through a reply.
class PlatformFailure : public std::exception {
 public:
  explicit PlatformFailure(PlatformError error) : error_(std::move(error)) {}
  const PlatformError& error() const noexcept { return error_; }
  const char* what() const noexcept override { return error_.message.c_str(); }

 private:
  PlatformError error_;
};

/// The platform's localized description of one of its codes; a generic text for codes it does not name.
std::string describe(std::int64_t code);

/// The error the platform raises for `code`, with its own description.
PlatformError platform_error(std::int64_t code);

}  // namespace tavrin::platform::localauth
