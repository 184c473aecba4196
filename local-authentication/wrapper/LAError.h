#pragma once
// The one error type of local authentication: the bridge's or the platform's code with a message.

#include <cstdint>
#include <exception>
#include <string>

namespace tavrin::local_authentication {

/// A failure of the bridge, of the wrapper or of the platform. Every variant carries a message
/// (possibly empty); `Other` carries its own code, the others stand for a fixed code.
class LAError : public std::exception {
 public:
  enum class Variant {
    InvalidArgument,        // -10000
    TimedOut,               // -10001
    BridgeFailed,           // -10002
    AuthenticationFailed,   // -1
    UserCancel,             // -2
    UserFallback,           // -3
    SystemCancel,           // -4
    PasscodeNotSet,         // -5
    BiometryNotAvailable,   // -6
    BiometryNotEnrolled,    // -7
    BiometryLockout,        // -8
    AppCancel,              // -9
    InvalidContext,         // -10
    NotInteractive,         // -1004
    CompanionNotAvailable,  // -11
    BiometryNotPaired,      // -12
    BiometryDisconnected,   // -13
    InvalidDimensions,      // -14
    Other,                  // its own code
  };

  /// The variant that stands for `code`, or `Other` with that code.
  static LAError from_code(std::int32_t code, std::string message);

  Variant variant() const noexcept { return variant_; }
  std::int32_t code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }
  /// "<message> (code <code>)", the form the commands log.
  const std::string& text() const noexcept { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  LAError(Variant variant, std::int32_t code, std::string message);

  Variant variant_;
  std::int32_t code_;
  std::string message_;
  std::string text_;
};

}  // namespace tavrin::local_authentication
