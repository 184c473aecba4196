// The environment functions: the current user's environment, its state, the mechanisms the state
// lists and observers of its changes. All of them need system 15.

#include <string>

#include "local-authentication/bridge/bridge_error.h"
#include "local-authentication/bridge/environment_observer.h"
#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/local_authentication.h"
#include "local-authentication/bridge/outputs.h"
#include "local-authentication/bridge/policy.h"
#include "local-authentication/bridge/version_gate.h"
#include "platform/localauth/environment.h"
#include "platform/localauth/service.h"

using namespace tavrin::la_bridge;

namespace {

// These names go to the version gate, and several also complete error texts, as in "missing output
// pointer for LAEnvironmentMechanismBiometry" or "handle is not LAEnvironmentMechanismBiometry".
constexpr const char* kEnvironment = "LAEnvironment";
constexpr const char* kState = "LAEnvironmentState";
constexpr const char* kMechanism = "LAEnvironmentMechanism";
constexpr const char* kBiometry = "LAEnvironmentMechanismBiometry";
constexpr const char* kCompanion = "LAEnvironmentMechanismCompanion";
constexpr const char* kUserPassword = "LAEnvironmentMechanismUserPassword";

// Callers run this before the gate and the handle lookup, so a NULL output is refused before a new
// handle is made that nobody could receive.
template <class T>
void require_out(T* out, const char* what) {
  if (out == nullptr) fail(LABridgeError::invalidArgument, std::string("missing output pointer for ") + what);
}

// The state behind a checked handle, after its output pointer and the state gate.
std::shared_ptr<const la::EnvironmentState> gated_state(void* state) {
  // The gate comes before the handle, so on an older system even an invalid handle gets the gate's
  // failure. The returned pointer shares ownership of the state, which therefore outlasts a handle
  // released in the meantime.
  require_system_15(kState);
  return require_handle<LAEnvironmentStateHandle>(state)->value;
}

// The mechanism behind a checked handle, after the gate of `feature`.
std::shared_ptr<const la::EnvironmentMechanism> gated_mechanism(void* mechanism, const char* feature) {
  // The caller chooses the feature name because one mechanism handle serves both the general
  // getters and those of a single kind.
  require_system_15(feature);
  return require_handle<LAEnvironmentMechanismHandle>(mechanism)->value;
}

// The details of kind `Details` of a checked mechanism, after the gate of `feature`.
template <class Details>
const Details& mechanism_details(void* mechanism, const char* feature,
                                 std::shared_ptr<const la::EnvironmentMechanism>& keep) {
  // The returned reference points into the mechanism, so the caller supplies keep to hold it. With
  // a local pointer here, releasing the handle could leave the reference dangling while the caller
  // still reads from it.
  keep = gated_mechanism(mechanism, feature);
  // as gives null when the mechanism is of another kind: a user-password handle passed to a
  // biometry getter ends in invalidArgument, not in a read of the wrong details.
  const Details* details = keep->as<Details>();
  if (details == nullptr) fail(LABridgeError::invalidArgument, std::string("handle is not ") + feature);
  return *details;
}

// Stores a new handle on `mechanism` (or NULL when there is none) in *out.
void mechanism_out(void** out, const la::MechanismPtr& mechanism) {
  *out = mechanism ? new_handle<LAEnvironmentMechanismHandle>(mechanism) : nullptr;
}

// The element `index` of `list`, or `invalidArgument` with `range_message`.
la::MechanismPtr element_at(const std::vector<la::MechanismPtr>& list, std::int64_t index, const char* range_message) {
  // With two elements, 0 and 1 pass while -1 and 2 are refused; an empty list refuses every index.
  // The sign is tested first so that the cast only matters for values that are not negative.
  if (index < 0 || static_cast<std::uint64_t>(index) >= list.size()) fail(LABridgeError::invalidArgument, range_message);
  // Returned by value, so the element has an owner even after the state that holds the list is
  // gone.
  return list[static_cast<std::size_t>(index)];
}

std::shared_ptr<LACallbackEnvironmentObserver> require_observer(void* observer) {
  return require_handle<LAEnvironmentObserverHandle>(observer)->value;
}

}  // namespace

extern "C" {

// Each successful call stores a new handle, also when an earlier one for the same user still
// exists.
int32_t la_environment_current_user(void** environment, char** error) {
  return guarded(error, [&] {
    require_out(environment, "LAEnvironment");
    require_system_15(kEnvironment);
    *environment = new_handle<LAEnvironmentHandle>(la::Service::shared().current_user_environment());
  });
}

// Asks the environment for its state at the time of the call. Use one state handle for a count and
// the index calls that follow, since a later state may list other mechanisms.
int32_t la_environment_get_state(void* environment, void** state, char** error) {
  return guarded(error, [&] {
    require_out(state, "LAEnvironmentState");
    require_system_15(kEnvironment);
    *state = new_handle<LAEnvironmentStateHandle>(require_handle<LAEnvironmentHandle>(environment)->value->state());
  });
}

// The environment handle is checked before the observer handle, and nothing is registered unless
// both are good.
int32_t la_environment_add_observer(void* environment, void* observer, char** error) {
  return guarded(error, [&] {
    require_system_15(kEnvironment);
    auto target = require_handle<LAEnvironmentHandle>(environment)->value;
    // The environment receives the observer object itself, not its handle.
    target->add_observer(require_observer(observer));
  });
}

int32_t la_environment_remove_observer(void* environment, void* observer, char** error) {
  return guarded(error, [&] {
    require_system_15(kEnvironment);
    auto target = require_handle<LAEnvironmentHandle>(environment)->value;
    // The observer is identified by its address, so this must be a handle on the same object that
    // was added. The temporary shared pointer keeps that object alive until remove_observer
    // returns.
    target->remove_observer(require_observer(observer).get());
  });
}

// Until the observer is made, a failed check leaves the context with the caller: release_context
// has not run, and the caller still has to clean up. context itself is not checked and may be
// NULL.
int32_t la_environment_observer_new(la_environment_observer_callback callback,
                                    la_environment_observer_release_context release_context, void* context,
                                    void** observer, char** error) {
  return guarded(error, [&] {
    require_out(observer, "LAEnvironmentObserver");
    if (callback == nullptr) fail(LABridgeError::invalidArgument, "missing callback for LAEnvironmentObserver");
    // Required even when the context needs no cleanup; such a caller passes a function that does
    // nothing.
    if (release_context == nullptr)
      fail(LABridgeError::invalidArgument, "missing release callback for LAEnvironmentObserver");
    require_system_15(kEnvironment);
    // Made last: once it exists, its release function runs when it goes, and the context is no
    // longer the caller's alone.
    *observer = new_handle<LAEnvironmentObserverHandle>(
        LACallbackEnvironmentObserver::make(callback, release_context, context));
  });
}

// Status 0 with a NULL mechanism means that the state has no biometry, so the caller must test the
// pointer as well as the status.
int32_t la_environment_state_get_biometry(void* state, void** mechanism, char** error) {
  return guarded(error, [&] {
    require_out(mechanism, kBiometry);
    mechanism_out(mechanism, gated_state(state)->biometry);
  });
}

// As with biometry, a missing mechanism is a NULL result and not an error.
int32_t la_environment_state_get_user_password(void* state, void** mechanism, char** error) {
  return guarded(error, [&] {
    require_out(mechanism, kUserPassword);
    mechanism_out(mechanism, gated_state(state)->user_password);
  });
}

// Gives the bound for la_environment_state_get_companion_at: a count of 2 allows the indices 0 and
// 1, and 0 means there are no companions.
int32_t la_environment_state_get_companion_count(void* state, int64_t* count, char** error) {
  return guarded(error, [&] {
    require_out(count, "LAEnvironmentState.companions count");
    *count = static_cast<std::int64_t>(gated_state(state)->companions.size());
  });
}

// An index equal to the count fails with invalidArgument and leaves *mechanism unwritten, so a
// loop has to stop at the count instead of waiting for NULL.
int32_t la_environment_state_get_companion_at(void* state, int64_t index, void** mechanism, char** error) {
  return guarded(error, [&] {
    require_out(mechanism, kCompanion);
    mechanism_out(mechanism, element_at(gated_state(state)->companions, index, "companion index out of range"));
  });
}

// Counts a list separate from the companions, so an index into one must not be used with the
// other.
int32_t la_environment_state_get_all_mechanism_count(void* state, int64_t* count, char** error) {
  return guarded(error, [&] {
    require_out(count, "LAEnvironmentState.allMechanisms count");
    *count = static_cast<std::int64_t>(gated_state(state)->all_mechanisms.size());
  });
}

// The handle does not tell its kind. A getter for one kind checks it and refuses the others, while
// the usable, name and icon getters accept any mechanism.
int32_t la_environment_state_get_all_mechanism_at(void* state, int64_t index, void** mechanism, char** error) {
  return guarded(error, [&] {
    require_out(mechanism, kMechanism);
    mechanism_out(mechanism, element_at(gated_state(state)->all_mechanisms, index, "mechanism index out of range"));
  });
}

int32_t la_environment_mechanism_get_is_usable(void* mechanism, uint8_t* usable, char** error) {
  return guarded(error, [&] {
    require_out(usable, "LAEnvironmentMechanism.isUsable");
    *usable = byte_of(gated_mechanism(mechanism, kMechanism)->usable);
  });
}

int32_t la_environment_mechanism_get_localized_name(void* mechanism, char** name, char** error) {
  return guarded(error, [&] {
    require_out(name, "LAEnvironmentMechanism.localizedName");
    // The temporary shared pointer lasts for the whole statement, so the name stays valid while
    // string_out reads it.
    string_out(name, gated_mechanism(mechanism, kMechanism)->localized_name);
  });
}

int32_t la_environment_mechanism_get_icon_system_name(void* mechanism, char** name, char** error) {
  return guarded(error, [&] {
    require_out(name, "LAEnvironmentMechanism.iconSystemName");
    string_out(name, gated_mechanism(mechanism, kMechanism)->icon_system_name);
  });
}

int32_t la_environment_mechanism_biometry_get_biometry_type(void* mechanism, int32_t* type, char** error) {
  return guarded(error, [&] {
    require_out(type, "LAEnvironmentMechanismBiometry.biometryType");
    std::shared_ptr<const la::EnvironmentMechanism> keep;
    // The 15 used below matches the gate already passed, as in
    // la_context_get_domain_state_biometry_type.
    const auto& biometry = mechanism_details<la::BiometryDetails>(mechanism, kBiometry, keep);
    *type = reported_biometry_type(biometry.biometry_type, 15);
  });
}

int32_t la_environment_mechanism_biometry_get_is_enrolled(void* mechanism, uint8_t* enrolled, char** error) {
  return guarded(error, [&] {
    require_out(enrolled, "LAEnvironmentMechanismBiometry.isEnrolled");
    std::shared_ptr<const la::EnvironmentMechanism> keep;
    *enrolled = byte_of(mechanism_details<la::BiometryDetails>(mechanism, kBiometry, keep).enrolled);
  });
}

int32_t la_environment_mechanism_biometry_get_is_locked_out(void* mechanism, uint8_t* locked_out, char** error) {
  return guarded(error, [&] {
    require_out(locked_out, "LAEnvironmentMechanismBiometry.isLockedOut");
    std::shared_ptr<const la::EnvironmentMechanism> keep;
    *locked_out = byte_of(mechanism_details<la::BiometryDetails>(mechanism, kBiometry, keep).locked_out);
  });
}

// There is no require_out here: both output pointers go to bytes_out as they came, after the gate,
// the handle and the kind have been checked.
int32_t la_environment_mechanism_biometry_get_state_hash(void* mechanism, uint8_t** bytes, size_t* length,
                                                         char** error) {
  return guarded(error, [&] {
    std::shared_ptr<const la::EnvironmentMechanism> keep;
    bytes_out(mechanism_details<la::BiometryDetails>(mechanism, kBiometry, keep).state_hash, bytes, length);
  });
}

int32_t la_environment_mechanism_biometry_get_built_in_sensor_inaccessible(void* mechanism, uint8_t* inaccessible,
                                                                           char** error) {
  return guarded(error, [&] {
    require_out(inaccessible, "LAEnvironmentMechanismBiometry.builtInSensorInaccessible");
    std::shared_ptr<const la::EnvironmentMechanism> keep;
    *inaccessible =
        byte_of(mechanism_details<la::BiometryDetails>(mechanism, kBiometry, keep).built_in_sensor_inaccessible);
  });
}

// Uses the same encoding as the companion types of the domain state: 1 stays 1, and any other raw
// type, such as 2, reads as 0.
int32_t la_environment_mechanism_companion_get_type(void* mechanism, int32_t* type, char** error) {
  return guarded(error, [&] {
    require_out(type, "LAEnvironmentMechanismCompanion.type");
    std::shared_ptr<const la::EnvironmentMechanism> keep;
    *type = mechanism_details<la::CompanionDetails>(mechanism, kCompanion, keep).type == 1 ? 1 : 0;
  });
}

// The hash belongs to this one companion mechanism and comes from its details, not from the domain
// state of a context.
int32_t la_environment_mechanism_companion_get_state_hash(void* mechanism, uint8_t** bytes, size_t* length,
                                                          char** error) {
  return guarded(error, [&] {
    std::shared_ptr<const la::EnvironmentMechanism> keep;
    bytes_out(mechanism_details<la::CompanionDetails>(mechanism, kCompanion, keep).state_hash, bytes, length);
  });
}

// Reads is_set from the password details, a field apart from the usable flag that
// la_environment_mechanism_get_is_usable reports.
int32_t la_environment_mechanism_user_password_get_is_set(void* mechanism, uint8_t* is_set, char** error) {
  return guarded(error, [&] {
    require_out(is_set, "LAEnvironmentMechanismUserPassword.isSet");
    std::shared_ptr<const la::EnvironmentMechanism> keep;
    *is_set = byte_of(mechanism_details<la::UserPasswordDetails>(mechanism, kUserPassword, keep).is_set);
  });
}

}  // extern "C"
