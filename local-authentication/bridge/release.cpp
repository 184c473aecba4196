// The thirteen release functions: one per handle class, and each releases a handle of any class.

#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/local_authentication.h"

using tavrin::la_bridge::release_handle;

extern "C" {

// The pointer is passed on unchanged and the name of the called function is not, so
// `release_handle` has only the handle itself to tell what it holds. Nothing is returned, so a
// caller gets no status or error text from a release.
void la_context_release(void* handle) { release_handle(handle); }
void la_right_release(void* handle) { release_handle(handle); }
void la_persisted_right_release(void* handle) { release_handle(handle); }
void la_right_store_release(void* handle) { release_handle(handle); }
// Secrets and keys read from a persisted right come in handles of their own, so each needs its own
// release besides the right's.
void la_secret_release(void* handle) { release_handle(handle); }
void la_private_key_release(void* handle) { release_handle(handle); }
void la_public_key_release(void* handle) { release_handle(handle); }
void la_authentication_requirement_release(void* handle) { release_handle(handle); }
void la_biometry_fallback_requirement_release(void* handle) { release_handle(handle); }
void la_environment_release(void* handle) { release_handle(handle); }
void la_environment_state_release(void* handle) { release_handle(handle); }
void la_environment_mechanism_release(void* handle) { release_handle(handle); }
void la_environment_observer_release(void* handle) { release_handle(handle); }

}  // extern "C"
