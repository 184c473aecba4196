#pragma once
// The bridge's environment observer: forwards each state change to a C callback.

#include <memory>

#include "local-authentication/bridge/local_authentication.h"
#include "platform/localauth/environment.h"

namespace tavrin::la_bridge {

/// An observer holding the caller's callback, release function and context. It hands the callback
/// two new handles per change (the environment and the state before the change), and calls the
/// release function exactly once, when the last reference to it goes.
class LACallbackEnvironmentObserver final : public platform::localauth::EnvironmentObserver {
 public:
  /// The only way to make one: both functions are required.
  static std::shared_ptr<LACallbackEnvironmentObserver> make(la_environment_observer_callback callback,
                                                             la_environment_observer_release_context release_context,
                                                             void* context);
  ~LACallbackEnvironmentObserver() override;
  LACallbackEnvironmentObserver(const LACallbackEnvironmentObserver&) = delete;
  LACallbackEnvironmentObserver& operator=(const LACallbackEnvironmentObserver&) = delete;

  void state_did_change(const std::shared_ptr<platform::localauth::Environment>& environment,
                        const std::shared_ptr<const platform::localauth::EnvironmentState>& old_state) override;

 private:
  LACallbackEnvironmentObserver(la_environment_observer_callback callback,
                                la_environment_observer_release_context release_context, void* context)
      : callback_(callback), release_context_(release_context), context_(context) {}

  la_environment_observer_callback callback_;
  la_environment_observer_release_context release_context_;
  void* context_;
};

}  // namespace tavrin::la_bridge
