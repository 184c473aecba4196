/*
 * Turns the bridge's C results into C++ values or a thrown LAError; error texts that come from the
 * bridge pass through take_owned_c_string, so they are copied and freed before the exception
 * leaves.
 */
#include "local-authentication/wrapper/bridge_calls.h"

#include <cstdlib>

#include "local-authentication/bridge/local_authentication.h"
#include "text/utf8.h"

namespace tavrin::local_authentication::detail {

std::string take_owned_c_string(char* text) {
  if (text == nullptr) return {};
  std::string copy = text::sanitize_utf8(text);
  std::free(text);
  return copy;
}

LAError from_status(std::int32_t status, char* error_text) {
  return LAError::from_code(status, take_owned_c_string(error_text));
}

void* bridge_ptr(BridgeConstructor constructor) {
  void* handle = nullptr;
  char* error = nullptr;
  const std::int32_t status = constructor(&handle, &error);
  if (status != 0) throw from_status(status, error);
  // A zero status alone does not prove that an object was made, so callers of this function need
  // no null check of their own.
  if (handle == nullptr)
    throw LAError::from_code(LA_STATUS_BRIDGE_FAILED, "LocalAuthentication bridge returned a null object");
  return handle;
}

bool framework_bool_result(std::uint8_t can_evaluate, std::int32_t framework_code, char* framework_message) {
  // The platform code alone chooses between result and exception: can_evaluate 0 with code 0
  // returns false, while can_evaluate 1 with code -6 throws.
  if (framework_code == 0) {
    std::free(framework_message);
    return can_evaluate != 0;
  }
  throw LAError::from_code(framework_code, take_owned_c_string(framework_message));
}

std::string cstring(std::string_view text) {
  // A C string ends at its first NUL, so "ab\0cd" would otherwise reach the bridge as "ab".
  if (text.find('\0') != std::string_view::npos)
    throw LAError::from_code(LA_STATUS_INVALID_ARGUMENT,
                             "strings passed to `LocalAuthentication` must not contain interior NUL bytes");
  return std::string(text);
}

}  // namespace tavrin::local_authentication::detail
