// The persisted-right functions: a stored right's authorization, state and tag, and its key and
// secret.

#include "local-authentication/bridge/local_authentication.h"
#include "local-authentication/bridge/right_operations.h"
#include "platform/localauth/keys.h"
#include "platform/localauth/right_store.h"

using namespace tavrin::la_bridge;

extern "C" {

// The shared template reads the reason before it looks at the handle, so a null reason is the
// error reported even if the right is wrong too.
int32_t la_persisted_right_authorize(void* right, const char* localized_reason, char** error) {
  return right_operations::authorize<LAPersistedRightHandle>(right, localized_reason, error);
}

int32_t la_persisted_right_check_can_authorize(void* right, char** error) {
  return right_operations::check_can_authorize<LAPersistedRightHandle>(right, error);
}

// Takes no reason text, unlike authorizing; the handle is the only argument checked.
int32_t la_persisted_right_deauthorize(void* right, char** error) {
  return right_operations::deauthorize<LAPersistedRightHandle>(right, error);
}

// The output pointer is checked before the handle. The key gets a handle of its own, and `*out` is
// written only once that handle exists, so a failed call leaves it as it was.
int32_t la_persisted_right_get_key(void* right, void** out, char** error) {
  return guarded(error, [&] {
    if (out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for LAPrivateKey");
    *out = new_handle<LAPrivateKeyHandle>(require_handle<LAPersistedRightHandle>(right)->value->key());
  });
}

// Follows the same order as the key: output pointer, right, new handle. The secret's handle is
// released separately from the right's.
int32_t la_persisted_right_get_secret(void* right, void** out, char** error) {
  return guarded(error, [&] {
    if (out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for LASecret");
    *out = new_handle<LASecretHandle>(require_handle<LAPersistedRightHandle>(right)->value->secret());
  });
}

// A null `state` is reported under the persisted class's name, which the template takes from the
// handle type.
int32_t la_persisted_right_get_state(void* right, int32_t* state, char** error) {
  return right_operations::get_state<LAPersistedRightHandle>(right, state, error);
}

int32_t la_persisted_right_get_tag(void* right, int64_t* tag, char** error) {
  return right_operations::get_tag<LAPersistedRightHandle>(right, tag, error);
}

// Sets the tag directly on the right object, so other handles sharing that object read the new
// value.
int32_t la_persisted_right_set_tag(void* right, int64_t tag, char** error) {
  return right_operations::set_tag<LAPersistedRightHandle>(right, tag, error);
}

}  // extern "C"
