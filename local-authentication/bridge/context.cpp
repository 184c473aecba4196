// The six context functions the application authenticates through.

#include <utility>

#include "local-authentication/bridge/bridge_error.h"
#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/la_await.h"
#include "local-authentication/bridge/local_authentication.h"
#include "local-authentication/bridge/outputs.h"
#include "local-authentication/bridge/policy.h"
#include "platform/localauth/service.h"

namespace platform_la = tavrin::platform::localauth;
using namespace tavrin::la_bridge;

extern "C" {

int32_t la_context_new(void** context_out, char** error) {
  return guarded(error, [&] {
    // Checked before the context is created, so none is made without a place to store its handle.
    // The output is written last and stays untouched on failure.
    if (context_out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for LAContext");
    auto context = platform_la::Service::shared().new_context();
    if (!context) fail(LABridgeError::bridgeFailed, "LAContext could not be created");
    *context_out = hand_out(std::make_shared<LAContextHandle>(std::move(context)));
  });
}

// Returns status 0 even when the policy cannot be evaluated: the platform's reason then travels
// through the two framework outputs, while error is kept for failures of the call itself.
int32_t la_context_can_evaluate_policy(void* context, int32_t policy, uint8_t* can_evaluate_out,
                                       int32_t* framework_code_out, char** framework_message_out, char** error) {
  return guarded(error, [&] {
    // framework_message_out is optional and so not tested here; without it the caller gets only
    // the code.
    if (can_evaluate_out == nullptr || framework_code_out == nullptr)
      fail(LABridgeError::invalidArgument, "missing output pointers for policy preflight");
    auto handle = require_handle<LAContextHandle>(context);
    const std::int64_t platform = platform_policy(policy);

    platform_la::Preflight answer = handle->value->can_evaluate_policy(platform);
    // The message is copied first so that a failed copy leaves every output unwritten.
    char* message = nullptr;
    // Without a platform error, message stays null and the text output is set to NULL instead of
    // keeping an old pointer.
    if (answer.error && framework_message_out != nullptr) string_out(&message, answer.error->message);
    *can_evaluate_out = byte_of(answer.can_evaluate);
    *framework_code_out = answer.error ? status_of_platform_code(answer.error->code) : 0;
    if (framework_message_out != nullptr) *framework_message_out = message;
  });
}

// Blocks the calling thread until the platform answers or the wait ends. *success_out is written
// only after la_await has returned a value, so it means nothing when the status is not 0.
int32_t la_context_evaluate_policy(void* context, int32_t policy, const char* localized_reason, uint8_t* success_out,
                                   char** error) {
  return guarded(error, [&] {
    if (success_out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for policy evaluation");
    auto handle = require_handle<LAContextHandle>(context);
    const std::int64_t platform = platform_policy(policy);
    // The reason is copied before the evaluation starts, so the operation does not depend on the
    // caller's buffer.
    std::string reason = required_string_in(localized_reason, "localized reason");

    // The operation holds the context itself, so releasing the handle during the wait is safe.
    std::shared_ptr<platform_la::Context> target = handle->value;
    // The lambda starts the evaluation, and its completion passes value and error to report, from
    // which la_await gets its result. The completion captures report by value because the answer
    // may arrive after a time-out has ended this call.
    const bool success = la_await<bool>(kPlatformWaitSeconds, [&](Report<bool> report) {
      target->evaluate_policy(platform, std::move(reason), [report](platform_la::Answer answer) {
        report(answer.value, std::move(answer.error));
      });
    });
    *success_out = byte_of(success);
  });
}

// The title is read with optional_string_in, not with the required_string_in used for reasons, so
// it is not a mandatory argument.
int32_t la_context_set_localized_cancel_title(void* context, const char* title, char** error) {
  return guarded(error, [&] {
    auto handle = require_handle<LAContextHandle>(context);
    handle->value->set_localized_cancel_title(optional_string_in(title));
  });
}

// The result depends on the raw type and on the system's major version, which are both handed to
// reported_biometry_type.
int32_t la_context_get_biometry_type(void* context, int32_t* type_out, char** error) {
  return guarded(error, [&] {
    if (type_out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for biometry type");
    auto handle = require_handle<LAContextHandle>(context);
    *type_out = reported_biometry_type(handle->value->biometry_type(), handle->value->system_major());
  });
}

}  // extern "C"
