#pragma once
// The bridge's own failures: a code of the web vocabulary and an English message.

#include <exception>
#include <string>

namespace tavrin::bridge {

/// A failure found by the bridge itself; it reaches the web side with this code and message.
class BridgeError : public std::exception {
 public:
  BridgeError(std::string code, std::string message) : code_(std::move(code)), message_(std::move(message)) {}
  const std::string& code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string code_;
  std::string message_;
};

/// A validation failure ("VALIDATION_FAILED") with the given message.
inline BridgeError validation_failed(std::string message) { return BridgeError("VALIDATION_FAILED", std::move(message)); }

}  // namespace tavrin::bridge
