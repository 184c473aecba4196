/*
 * Carries a platform state change to a C callback. Each change goes out as two newly registered
 * handles, which stay in the handle registry until the callee releases them, and the destructor
 * gives the context back through the release function.
 */
#include "local-authentication/bridge/environment_observer.h"

#include "local-authentication/bridge/handles.h"

namespace tavrin::la_bridge {

std::shared_ptr<LACallbackEnvironmentObserver> LACallbackEnvironmentObserver::make(
    la_environment_observer_callback callback, la_environment_observer_release_context release_context,
    void* context) {
  // Plain `new`, because std::make_shared could not reach the private constructor.
  return std::shared_ptr<LACallbackEnvironmentObserver>(
      new LACallbackEnvironmentObserver(callback, release_context, context));
}

LACallbackEnvironmentObserver::~LACallbackEnvironmentObserver() { release_context_(context_); }

void LACallbackEnvironmentObserver::state_did_change(
    const std::shared_ptr<platform::localauth::Environment>& environment,
    const std::shared_ptr<const platform::localauth::EnvironmentState>& old_state) {
  void* environment_handle = new_handle<LAEnvironmentHandle>(environment);
  void* state_handle = new_handle<LAEnvironmentStateHandle>(old_state);
  callback_(context_, environment_handle, state_handle);
}

}  // namespace tavrin::la_bridge
