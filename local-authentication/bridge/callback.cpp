/*
 * Delivers the answers of callback variants: callback_completion reduces a platform answer to a
 * boolean and an optional message, and answer_callback posts the C call to the shared executor.
 */
#include "local-authentication/bridge/callback.h"

#include "platform/localauth/service.h"

namespace tavrin::la_bridge {

void answer_callback(la_callback callback, void* user, bool ok, std::optional<std::string> message) {
  platform::localauth::Service::shared().executor().post([callback, user, ok, message = std::move(message)] {
    callback(ok ? 1 : 0, message ? message->c_str() : nullptr, user);
  });
}

platform::localauth::Completion callback_completion(la_callback callback, void* user) {
  return [callback, user](platform::localauth::Answer answer) {
    // The error is tested first, so an answer with both an error and a value counts as failed.
    if (answer.error) answer_callback(callback, user, false, answer.error->message);
    else if (answer.value) answer_callback(callback, user, *answer.value, std::nullopt);
    else answer_callback(callback, user, false, "LocalAuthentication operation completed without a result");
  };
}

}  // namespace tavrin::la_bridge
