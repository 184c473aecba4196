// The context functions beyond the application's six: the callback evaluations, the access-control
// evaluation, invalidation, prompt texts, the reuse window, the interaction flag and credentials.

#include <cmath>
#include <string>
#include <utility>

#include "local-authentication/bridge/bridge_error.h"
#include "local-authentication/bridge/callback.h"
#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/la_await.h"
#include "local-authentication/bridge/local_authentication.h"
#include "local-authentication/bridge/outputs.h"
#include "local-authentication/bridge/policy.h"
#include "platform/localauth/access_control.h"
#include "platform/localauth/context.h"

using namespace tavrin::la_bridge;

namespace {

// The access control behind the caller's pointer, with a reference of its own for the evaluation.
std::shared_ptr<la::AccessControl> require_access_control(const void* access_control) {
  if (access_control == nullptr) fail(LABridgeError::invalidArgument, "access control pointer must not be null");
  // find looks the address up, and the shared pointer it returns keeps the control alive once the
  // caller drops its own reference.
  auto control = la::AccessControl::find(access_control);
  // An address that is not a live access control is refused instead of being read.
  if (!control) fail(LABridgeError::invalidArgument, "access control pointer is not an access control");
  return control;
}

// Shared by the credential setter and the query, so both refuse the same types before the platform
// is reached.
void check_credential_type(std::int32_t type) {
  if (type != la::credential_types::application_password && type != la::credential_types::smart_card_pin)
    fail(LABridgeError::invalidArgument, "unsupported credential type: " + std::to_string(type));
}

}  // namespace

extern "C" {

// The caller gets no status. Whatever throws before the evaluation starts is answered by
// answer_async, and a started evaluation is answered by its completion. With a NULL callback
// nothing is started at all.
void la_context_evaluate_policy_async(void* context, int32_t policy, const char* localized_reason,
                                      la_callback callback, void* user) {
  answer_async(callback, user, [&] {
    auto handle = require_handle<LAContextHandle>(context);
    const std::int64_t platform = platform_policy(policy);
    // Copied here, so the caller may free its string as soon as this function returns, long before
    // the answer.
    std::string reason = required_string_in(localized_reason, "localized reason");
    // The completion carries callback and user as plain pointers and the bridge does not free
    // user, so it must stay valid until the callback has run.
    handle->value->evaluate_policy(platform, std::move(reason), callback_completion(callback, user));
  });
}

// Follows the same path as la_context_evaluate_policy_async, with the access control in place of
// the policy. The operation number is passed on as given, without a check or a translation.
void la_context_evaluate_access_control_async(void* context, const void* access_control, int32_t operation,
                                              const char* localized_reason, la_callback callback, void* user) {
  answer_async(callback, user, [&] {
    auto handle = require_handle<LAContextHandle>(context);
    // Looked up before the start, so an unusable pointer is answered through the callback with ok
    // 0 and the platform sees no request.
    auto control = require_access_control(access_control);
    std::string reason = required_string_in(localized_reason, "localized reason");
    handle->value->evaluate_access_control(std::move(control), operation, std::move(reason),
                                           callback_completion(callback, user));
  });
}

int32_t la_context_invalidate(void* context, char** error) {
  return guarded(error, [&] { require_handle<LAContextHandle>(context)->value->invalidate(); });
}

// The blocking twin of la_context_evaluate_access_control_async, with the same checks in the same
// order, but failures come back as a status and a text. *success is written only when a result has
// arrived.
int32_t la_context_evaluate_access_control(void* context, const void* access_control, int32_t operation,
                                           const char* localized_reason, uint8_t* success, char** error) {
  return guarded(error, [&] {
    if (success == nullptr)
      fail(LABridgeError::invalidArgument, "missing output pointer for access-control evaluation");
    auto handle = require_handle<LAContextHandle>(context);
    auto control = require_access_control(access_control);
    std::string reason = required_string_in(localized_reason, "localized reason");
    // The operation holds the context and the control itself, also after a time-out.
    std::shared_ptr<la::Context> target = handle->value;
    // reason is moved out inside the lambda, so the lambda is good for a single start. control is
    // passed without a move, which leaves this call a reference of its own during the wait.
    const bool result = await_platform<bool>([&](Report<bool> report) {
      target->evaluate_access_control(control, operation, std::move(reason), [report](la::Answer answer) {
        report(answer.value, std::move(answer.error));
      });
    });
    *success = byte_of(result);
  });
}

int32_t la_context_get_localized_fallback_title(void* context, char** title, char** error) {
  return guarded(error, [&] {
    // The output pointer is tested before the handle, here and in the other getters of this group,
    // so when both are wrong the missing pointer is the one reported.
    if (title == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for fallback title");
    string_out(title, require_handle<LAContextHandle>(context)->value->localized_fallback_title());
  });
}

// The title goes through optional_string_in and is handed to the context in whatever form that
// gives, whereas la_context_set_localized_reason insists on a string.
int32_t la_context_set_localized_fallback_title(void* context, const char* title, char** error) {
  return guarded(error, [&] {
    require_handle<LAContextHandle>(context)->value->set_localized_fallback_title(optional_string_in(title));
  });
}

int32_t la_context_get_localized_cancel_title(void* context, char** title, char** error) {
  return guarded(error, [&] {
    if (title == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for cancel title");
    string_out(title, require_handle<LAContextHandle>(context)->value->localized_cancel_title());
  });
}

// Reads the reason stored on the context, not the one passed to an evaluation, which travels as an
// argument of its own.
int32_t la_context_get_localized_reason(void* context, char** reason, char** error) {
  return guarded(error, [&] {
    if (reason == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for localized reason");
    string_out(reason, require_handle<LAContextHandle>(context)->value->localized_reason());
  });
}

int32_t la_context_set_localized_reason(void* context, const char* reason, char** error) {
  return guarded(error, [&] {
    auto handle = require_handle<LAContextHandle>(context);
    // The handle has been checked by now, so a bad handle is reported before a missing reason. The
    // label names the argument for required_string_in.
    handle->value->set_localized_reason(required_string_in(reason, "localized reason"));
  });
}

// Reports the context's value as it is, without limiting it to the maximum.
int32_t la_context_get_touch_id_authentication_allowable_reuse_duration(void* context, double* seconds,
                                                                        char** error) {
  return guarded(error, [&] {
    if (seconds == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for reuse duration");
    *seconds = require_handle<LAContextHandle>(context)->value->allowable_reuse_duration();
  });
}

// isfinite is needed beside the sign test because comparisons with NaN are false, so NaN would
// pass seconds < 0. There is no upper check: a value above the maximum is handed to the context
// unchanged.
int32_t la_context_set_touch_id_authentication_allowable_reuse_duration(void* context, double seconds,
                                                                        char** error) {
  return guarded(error, [&] {
    // The one value checked before the handle. Negative zero passes (it is not below zero).
    if (!std::isfinite(seconds) || seconds < 0)
      fail(LABridgeError::invalidArgument, "allowable reuse duration must be a finite, non-negative number");
    require_handle<LAContextHandle>(context)->value->set_allowable_reuse_duration(seconds);
  });
}

// A constant that needs neither a context nor an error output, so it can be asked before any
// context exists.
double la_context_get_touch_id_authentication_maximum_allowable_reuse_duration(void) {
  return la::kMaximumAllowableReuseDuration;
}

int32_t la_context_get_interaction_not_allowed(void* context, uint8_t* value, char** error) {
  return guarded(error, [&] {
    if (value == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for interactionNotAllowed");
    *value = byte_of(require_handle<LAContextHandle>(context)->value->interaction_not_allowed());
  });
}

// Any non-zero byte sets the flag, so 2 works like 1.
int32_t la_context_set_interaction_not_allowed(void* context, uint8_t value, char** error) {
  return guarded(error, [&] { require_handle<LAContextHandle>(context)->value->set_interaction_not_allowed(value != 0); });
}

// Status 0 only says that the call went through; whether the context took the credential is in
// *result. The presence byte separates having no credential, which reaches the context as an empty
// optional, from having one given by bytes and length.
int32_t la_context_set_credential(void* context, const uint8_t* bytes, size_t length, int32_t type, uint8_t present,
                                  uint8_t* result, char** error) {
  return guarded(error, [&] {
    if (result == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for credential result");
    auto handle = require_handle<LAContextHandle>(context);
    // Refuses an unsupported type before the secret is read, so no copy of it is made for nothing.
    check_credential_type(type);
    // Without the presence byte the pointer and the count are not even looked at.
    std::optional<la::SecretBytes> credential;
    if (present != 0) credential.emplace(bytes_in(bytes, length, "credential"));
    *result = byte_of(handle->value->set_credential(type, std::move(credential)));
  });
}

// Answers for one type at a time. An unsupported type is an error here, not a 0 in *value, so the
// two cases stay apart.
int32_t la_context_is_credential_set(void* context, int32_t type, uint8_t* value, char** error) {
  return guarded(error, [&] {
    if (value == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for credential query");
    auto handle = require_handle<LAContextHandle>(context);
    check_credential_type(type);
    *value = byte_of(handle->value->is_credential_set(type));
  });
}

}  // extern "C"
