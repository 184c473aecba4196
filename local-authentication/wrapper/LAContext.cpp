/*
 * Each operation passes the owned handle and local out parameters to a C bridge function, then
 * turns the outcome into a C++ value or a thrown LAError. A nonzero status goes through
 * from_status, which also takes over the error text. Strings are checked and copied before the
 * call, so bad input throws without touching the bridge.
 */
#include "local-authentication/wrapper/LAContext.h"

#include <string>

#include "local-authentication/bridge/local_authentication.h"
#include "local-authentication/wrapper/bridge_calls.h"

namespace tavrin::local_authentication {

using detail::cstring;
using detail::from_status;

// If creation fails, bridge_ptr throws before an OwnedHandle exists, so the release function is
// not called.
LAContext LAContext::create() { return LAContext(OwnedHandle(detail::bridge_ptr(la_context_new), la_context_release)); }

bool LAContext::can_evaluate_policy(LAPolicy policy) const {
  std::uint8_t can_evaluate = 0;
  std::int32_t framework_code = 0;
  char* framework_message = nullptr;
  char* error = nullptr;
  const std::int32_t status = la_context_can_evaluate_policy(handle_.get(), bridge_value(policy), &can_evaluate,
                                                             &framework_code, &framework_message, &error);
  // Status says whether the call itself worked; the framework code says why the policy was
  // refused. With status 0 and framework code -6, the next line throws BiometryNotAvailable.
  if (status != 0) throw from_status(status, error);
  return detail::framework_bool_result(can_evaluate, framework_code, framework_message);
}

bool LAContext::evaluate_policy(LAPolicy policy, std::string_view localized_reason) const {
  if (localized_reason.empty())
    throw LAError::from_code(LA_STATUS_INVALID_ARGUMENT, "localized reason must not be empty");
  // The view may lack a terminating NUL, and the named copy keeps the pointer valid during the
  // call.
  const std::string reason = cstring(localized_reason);
  std::uint8_t success = 0;
  char* error = nullptr;
  const std::int32_t status = la_context_evaluate_policy(handle_.get(), bridge_value(policy), reason.c_str(), &success, &error);
  if (status != 0) throw from_status(status, error);
  return success != 0;
}

void LAContext::set_localized_cancel_title(std::optional<std::string_view> title) {
  std::string copy;
  // This can throw before the bridge is called, leaving the earlier title in place. No title is
  // sent as null, distinct from an empty string.
  if (title) copy = cstring(*title);
  char* error = nullptr;
  const std::int32_t status = la_context_set_localized_cancel_title(handle_.get(), title ? copy.c_str() : nullptr, &error);
  if (status != 0) throw from_status(status, error);
}

LABiometryType LAContext::biometry_type() const {
  std::int32_t raw = 0;
  char* error = nullptr;
  const std::int32_t status = la_context_get_biometry_type(handle_.get(), &raw, &error);
  if (status != 0) throw from_status(status, error);
  return LABiometryType::from_bridge(raw);
}

}  // namespace tavrin::local_authentication
