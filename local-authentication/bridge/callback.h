#pragma once
// How the callback variants answer: later, from the platform's executor, exactly once.

#include <optional>
#include <string>

#include "local-authentication/bridge/local_authentication.h"
#include "platform/localauth/evaluation.h"

namespace tavrin::la_bridge {

/// Calls `callback(ok, message, user)` from a task on the platform's executor, never on the calling
/// thread; the message lives until the callback returns.
void answer_callback(la_callback callback, void* user, bool ok, std::optional<std::string> message);

/// The completion of an evaluation started by a callback variant: the platform's boolean with no
/// message, or ok 0 with the error's description (or the no-result message).
platform::localauth::Completion callback_completion(la_callback callback, void* user);

/// Runs the checks and the start of a callback variant; a failure (or a NULL callback, which cannot
/// be answered) never escapes: it is answered through the callback with ok 0 and its message.
template <class Body>
void answer_async(la_callback callback, void* user, Body&& body) noexcept {
  if (callback == nullptr) return;
  std::optional<std::string> message;
  try {
    body();
    return;
  } catch (const std::bad_alloc&) {
    message = "malloc failed";
  } catch (const std::exception& failure) {
    message = failure.what();
  }
  try {
    answer_callback(callback, user, false, std::move(message));
  } catch (...) {
    // Nothing can carry the answer any more.
  }
}

}  // namespace tavrin::la_bridge
