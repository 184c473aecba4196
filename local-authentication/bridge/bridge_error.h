#pragma once
// The bridge's own failures and how any failure becomes a status and an error text.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "local-authentication/bridge/local_authentication.h"
#include "platform/localauth/platform_error.h"

namespace tavrin::la_bridge {

/// The four failures raised by the bridge itself, by status.
enum class LABridgeError : std::int32_t {
  invalidArgument = LA_STATUS_INVALID_ARGUMENT,
  timedOut = LA_STATUS_TIMED_OUT,
  bridgeFailed = LA_STATUS_BRIDGE_FAILED,
  unknown = LA_STATUS_UNKNOWN,
};

/// A failure on its way out of an exported function: the status and the message.
class BridgeFailure : public std::exception {
 public:
  BridgeFailure(std::int32_t status, std::string message) : status_(status), message_(std::move(message)) {}
  std::int32_t status() const noexcept { return status_; }
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::int32_t status_;
  std::string message_;
};

/// Raises one of the bridge's own failures.
[[noreturn]] void fail(LABridgeError error, std::string message);

/// The status that reports a platform code. A code that is 0 or does not fit in 32 bits would read
/// as success or as another error, so it reports `unknown` instead.
std::int32_t status_of_platform_code(std::int64_t code);

/// Raises a platform failure with its code narrowed as above and its own description.
[[noreturn]] void fail_with_platform_error(const platform::localauth::PlatformError& error);

/// A malloc'ed NUL-terminated copy of `text`, or NULL when the allocation fails.
char* copy_to_c_string(std::string_view text) noexcept;

/// Runs `body` and turns its outcome into a status: 0, or the failure's status with a copy of its
/// message stored through `error` when `error` is not NULL. Nothing escapes into C callers.
template <class Body>
std::int32_t guarded(char** error, Body&& body) noexcept {
  std::int32_t status = 0;
  std::string message;
  try {
    body();
    return 0;
  } catch (const BridgeFailure& failure) {
    status = failure.status();
    message = failure.message();
  } catch (const std::bad_alloc&) {
    status = LA_STATUS_BRIDGE_FAILED;
    message = "malloc failed";
  } catch (const std::exception& other) {
    status = LA_STATUS_BRIDGE_FAILED;
    message = other.what();
  }
  if (error != nullptr) *error = copy_to_c_string(message);
  return status;
}

}  // namespace tavrin::la_bridge
