#ifndef TAVRIN_LOCAL_AUTHENTICATION_H
#define TAVRIN_LOCAL_AUTHENTICATION_H
/* The local-authentication bridge: plain C functions over the platform's authentication service.
 *
 * Every function that can fail returns a signed 32-bit status, 0 on success. On failure, when
 * `error` is not NULL, *error receives a malloc'ed UTF-8 copy of the error's message that the caller
 * frees with free(); outputs are written only on success (byte buffers and integer arrays follow
 * their own rule, below). Handles are opaque, owned by the caller and released with any
 * la_*_release function; each handle carries its kind, and a handle of the wrong kind is refused as
 * an invalid argument.
 *
 * Booleans cross as one byte (outputs exactly 1 or 0, inputs any non-zero byte for true). String
 * inputs are UTF-8 (invalid sequences become U+FFFD); string outputs are malloc'ed copies, or NULL
 * for no value. A byte-buffer output is examined only after the platform answered: no value stores
 * NULL and 0 through whichever pointer is given; a value needs both pointers; an empty value stores
 * NULL and 0; otherwise the count and a malloc'ed copy the caller frees. Blocking calls wait at most
 * 30 seconds for the platform. Functions that need the platform features of system 15 fail with
 * LA_STATUS_BRIDGE_FAILED on an older system. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LA_EXPORT __attribute__((visibility("default")))

/** Statuses of failures raised by the bridge itself; platform failures carry the platform's code. */
enum {
  LA_STATUS_INVALID_ARGUMENT = -10000,
  LA_STATUS_TIMED_OUT = -10001,
  LA_STATUS_BRIDGE_FAILED = -10002,
  LA_STATUS_UNKNOWN = -10099,
};

/** Answer of a callback variant: `ok` 1 or 0, a message (borrowed, valid during the call) or NULL,
 * and the caller's `user` pointer. Called exactly once, never on the calling or the main thread. */
typedef void (*la_callback)(uint8_t ok, const char* message, void* user);

/** Told about a change of an environment's state: the observer's context, a new environment
 * handle and a new handle on the state before the change (the callee releases both). */
typedef void (*la_environment_observer_callback)(void* context, void* environment, void* old_state);
/** Called once with the observer's context when the observer goes. */
typedef void (*la_environment_observer_release_context)(void* context);

/* ---- Contexts: the application's six ---------------------------------------------------------- */

/** Creates a context with default settings in *context_out. */
LA_EXPORT int32_t la_context_new(void** context_out, char** error);

/** Asks, without a prompt, whether `policy` can be evaluated now. A platform refusal is reported
 * through the outputs (*framework_code != 0, *framework_message when wanted), never the status. */
LA_EXPORT int32_t la_context_can_evaluate_policy(void* context, int32_t policy, uint8_t* can_evaluate_out,
                                                 int32_t* framework_code_out, char** framework_message_out,
                                                 char** error);

/** Shows the authentication prompt with `localized_reason` and waits at most 30 seconds for it. */
LA_EXPORT int32_t la_context_evaluate_policy(void* context, int32_t policy, const char* localized_reason,
                                             uint8_t* success_out, char** error);

/** Sets the prompt's cancel button title; NULL restores the default title. */
LA_EXPORT int32_t la_context_set_localized_cancel_title(void* context, const char* title, char** error);

/** Reports the biometry kind: 0 none, 1 Touch ID, 2 Face ID, 4 Optic ID. */
LA_EXPORT int32_t la_context_get_biometry_type(void* context, int32_t* type_out, char** error);

/* ---- Contexts: evaluations, prompt texts, reuse window, interaction, credentials --------------- */

/** Evaluates `policy` without a time limit and answers through `callback`. */
LA_EXPORT void la_context_evaluate_policy_async(void* context, int32_t policy, const char* localized_reason,
                                                la_callback callback, void* user);
/** Evaluates an access control for `operation` without a time limit and answers through `callback`. */
LA_EXPORT void la_context_evaluate_access_control_async(void* context, const void* access_control,
                                                        int32_t operation, const char* localized_reason,
                                                        la_callback callback, void* user);
/** Cancels the context's running evaluations and refuses later ones; the handle stays valid. */
LA_EXPORT int32_t la_context_invalidate(void* context, char** error);
/** Evaluates an access control for `operation`, waiting at most 30 seconds. */
LA_EXPORT int32_t la_context_evaluate_access_control(void* context, const void* access_control, int32_t operation,
                                                     const char* localized_reason, uint8_t* success, char** error);
/** The fallback button's title, or NULL when none is set. */
LA_EXPORT int32_t la_context_get_localized_fallback_title(void* context, char** title, char** error);
/** Sets the fallback button's title (the empty text hides the button); NULL clears it. */
LA_EXPORT int32_t la_context_set_localized_fallback_title(void* context, const char* title, char** error);
/** The cancel button's title, or NULL when none is set. */
LA_EXPORT int32_t la_context_get_localized_cancel_title(void* context, char** title, char** error);
/** The context's localized reason, never NULL (unset reads as the empty text). */
LA_EXPORT int32_t la_context_get_localized_reason(void* context, char** reason, char** error);
/** Sets the context's localized reason, which must not be empty. */
LA_EXPORT int32_t la_context_set_localized_reason(void* context, const char* reason, char** error);
/** The window, in seconds, in which an earlier biometric unlock is reused. */
LA_EXPORT int32_t la_context_get_touch_id_authentication_allowable_reuse_duration(void* context, double* seconds,
                                                                                  char** error);
/** Sets the reuse window; it must be a finite, non-negative number. */
LA_EXPORT int32_t la_context_set_touch_id_authentication_allowable_reuse_duration(void* context, double seconds,
                                                                                  char** error);
/** The longest reuse window the platform honours, in seconds. */
LA_EXPORT double la_context_get_touch_id_authentication_maximum_allowable_reuse_duration(void);
/** Whether evaluations on the context may not ask the user. */
LA_EXPORT int32_t la_context_get_interaction_not_allowed(void* context, uint8_t* value, char** error);
/** Forbids (non-zero) or allows evaluations on the context to ask the user. */
LA_EXPORT int32_t la_context_set_interaction_not_allowed(void* context, uint8_t value, char** error);
/** Sets the credential of `type` (0 application password, -3 smart-card PIN) from `length` bytes,
 * or clears it when `present` is 0; *result is the platform's answer. */
LA_EXPORT int32_t la_context_set_credential(void* context, const uint8_t* bytes, size_t length, int32_t type,
                                            uint8_t present, uint8_t* result, char** error);
/** Whether a credential of `type` is set on the context. */
LA_EXPORT int32_t la_context_is_credential_set(void* context, int32_t type, uint8_t* value, char** error);

/* ---- Contexts: domain state --------------------------------------------------------------------- */

/** The biometry state recorded by the context's last successful biometric evaluation, if any. */
LA_EXPORT int32_t la_context_get_evaluated_policy_domain_state(void* context, uint8_t** bytes, size_t* length,
                                                               char** error);
/** The hash of the whole domain state, if any (system 15). */
LA_EXPORT int32_t la_context_get_domain_state_hash(void* context, uint8_t** bytes, size_t* length, char** error);
/** The domain state's biometry type: 1, 2 or 4, else 0 (system 15). */
LA_EXPORT int32_t la_context_get_domain_state_biometry_type(void* context, int32_t* type, char** error);
/** The hash of the enrolled biometry, if any (system 15). */
LA_EXPORT int32_t la_context_get_domain_state_biometry_hash(void* context, uint8_t** bytes, size_t* length,
                                                            char** error);
/** The available companion types (1, else 0), sorted ascending (system 15). */
LA_EXPORT int32_t la_context_get_domain_state_companion_types(void* context, int32_t** types, size_t* count,
                                                              char** error);
/** The hash of the paired companions, if any (system 15). */
LA_EXPORT int32_t la_context_get_domain_state_companion_hash(void* context, uint8_t** bytes, size_t* length,
                                                             char** error);
/** The hash of the companions of `companion_type` (only 1 is accepted), if any (system 15). */
LA_EXPORT int32_t la_context_get_domain_state_companion_hash_for_type(void* context, int32_t companion_type,
                                                                      uint8_t** bytes, size_t* length, char** error);

/* ---- Environment, states, mechanisms and observers (system 15) ---------------------------------- */

/** The current user's environment. */
LA_EXPORT int32_t la_environment_current_user(void** environment, char** error);
/** The environment's state now (a snapshot that never changes). */
LA_EXPORT int32_t la_environment_get_state(void* environment, void** state, char** error);
/** Registers an observer with the environment. */
LA_EXPORT int32_t la_environment_add_observer(void* environment, void* observer, char** error);
/** Unregisters an observer from the environment. */
LA_EXPORT int32_t la_environment_remove_observer(void* environment, void* observer, char** error);
/** An observer that calls `callback` on every state change and `release_context` once when it goes. */
LA_EXPORT int32_t la_environment_observer_new(la_environment_observer_callback callback,
                                              la_environment_observer_release_context release_context,
                                              void* context, void** observer, char** error);
/** The state's biometry mechanism, or NULL without one. */
LA_EXPORT int32_t la_environment_state_get_biometry(void* state, void** mechanism, char** error);
/** The state's user-password mechanism, or NULL without one. */
LA_EXPORT int32_t la_environment_state_get_user_password(void* state, void** mechanism, char** error);
/** The number of companion mechanisms. */
LA_EXPORT int32_t la_environment_state_get_companion_count(void* state, int64_t* count, char** error);
/** The companion mechanism at `index`. */
LA_EXPORT int32_t la_environment_state_get_companion_at(void* state, int64_t index, void** mechanism, char** error);
/** The number of mechanisms of every kind. */
LA_EXPORT int32_t la_environment_state_get_all_mechanism_count(void* state, int64_t* count, char** error);
/** The mechanism at `index` among all of them. */
LA_EXPORT int32_t la_environment_state_get_all_mechanism_at(void* state, int64_t index, void** mechanism,
                                                            char** error);
/** Whether the mechanism can authenticate now (any kind). */
LA_EXPORT int32_t la_environment_mechanism_get_is_usable(void* mechanism, uint8_t* usable, char** error);
/** The mechanism's localized name (any kind). */
LA_EXPORT int32_t la_environment_mechanism_get_localized_name(void* mechanism, char** name, char** error);
/** The mechanism's icon's system name (any kind). */
LA_EXPORT int32_t la_environment_mechanism_get_icon_system_name(void* mechanism, char** name, char** error);
/** A biometry mechanism's biometry type (0, 1, 2 or 4). */
LA_EXPORT int32_t la_environment_mechanism_biometry_get_biometry_type(void* mechanism, int32_t* type, char** error);
/** Whether a biometry mechanism has enrolled biometry. */
LA_EXPORT int32_t la_environment_mechanism_biometry_get_is_enrolled(void* mechanism, uint8_t* enrolled, char** error);
/** Whether a biometry mechanism is locked out. */
LA_EXPORT int32_t la_environment_mechanism_biometry_get_is_locked_out(void* mechanism, uint8_t* locked_out,
                                                                      char** error);
/** A biometry mechanism's state hash. */
LA_EXPORT int32_t la_environment_mechanism_biometry_get_state_hash(void* mechanism, uint8_t** bytes, size_t* length,
                                                                   char** error);
/** Whether a biometry mechanism's built-in sensor cannot be reached. */
LA_EXPORT int32_t la_environment_mechanism_biometry_get_built_in_sensor_inaccessible(void* mechanism,
                                                                                     uint8_t* inaccessible,
                                                                                     char** error);
/** A companion mechanism's type (1, else 0). */
LA_EXPORT int32_t la_environment_mechanism_companion_get_type(void* mechanism, int32_t* type, char** error);
/** A companion mechanism's state hash, if any. */
LA_EXPORT int32_t la_environment_mechanism_companion_get_state_hash(void* mechanism, uint8_t** bytes, size_t* length,
                                                                    char** error);
/** Whether the user password of a user-password mechanism is set. */
LA_EXPORT int32_t la_environment_mechanism_user_password_get_is_set(void* mechanism, uint8_t* is_set, char** error);

/* ---- Authentication and biometry-fallback requirements ------------------------------------------ */

/** The requirement of biometry. */
LA_EXPORT int32_t la_authentication_requirement_biometry(void** out, char** error);
/** The requirement of biometry of the set enrolled now. */
LA_EXPORT int32_t la_authentication_requirement_biometry_current_set(void** out, char** error);
/** The requirement of biometry with `fallback` standing in when biometry cannot be used. */
LA_EXPORT int32_t la_authentication_requirement_biometry_with_fallback(void* fallback, void** out, char** error);
/** The platform's default requirement. */
LA_EXPORT int32_t la_authentication_requirement_default(void** out, char** error);
/** The platform's default fallback. */
LA_EXPORT int32_t la_biometry_fallback_requirement_default(void** out, char** error);
/** The device passcode as the fallback. */
LA_EXPORT int32_t la_biometry_fallback_requirement_device_passcode(void** out, char** error);

/* ---- Rights ------------------------------------------------------------------------------------- */

/** Prompts with `localized_reason` to authorize the right (waits at most 30 seconds). */
LA_EXPORT int32_t la_right_authorize(void* right, const char* localized_reason, char** error);
/** Succeeds when the right could be authorized now; otherwise the platform's reason. */
LA_EXPORT int32_t la_right_check_can_authorize(void* right, char** error);
/** Revokes the right's authorization. */
LA_EXPORT int32_t la_right_deauthorize(void* right, char** error);
/** The right's state (0 unknown, 1 authorizing, 2 authorized, 3 not authorized). */
LA_EXPORT int32_t la_right_get_state(void* right, int32_t* state, char** error);
/** The right's tag. */
LA_EXPORT int32_t la_right_get_tag(void* right, int64_t* tag, char** error);
/** A new right with the default requirement. */
LA_EXPORT int32_t la_right_new(void** out, char** error);
/** A new right with `requirement`. */
LA_EXPORT int32_t la_right_new_with_requirement(void* requirement, void** out, char** error);
/** Sets the right's tag. */
LA_EXPORT int32_t la_right_set_tag(void* right, int64_t tag, char** error);

/* ---- Persisted rights --------------------------------------------------------------------------- */

/** Prompts with `localized_reason` to authorize the persisted right. */
LA_EXPORT int32_t la_persisted_right_authorize(void* right, const char* localized_reason, char** error);
/** Succeeds when the persisted right could be authorized now. */
LA_EXPORT int32_t la_persisted_right_check_can_authorize(void* right, char** error);
/** Revokes the persisted right's authorization. */
LA_EXPORT int32_t la_persisted_right_deauthorize(void* right, char** error);
/** The persisted right's private key (a new handle). */
LA_EXPORT int32_t la_persisted_right_get_key(void* right, void** out, char** error);
/** The persisted right's secret (a new handle). */
LA_EXPORT int32_t la_persisted_right_get_secret(void* right, void** out, char** error);
/** The persisted right's state. */
LA_EXPORT int32_t la_persisted_right_get_state(void* right, int32_t* state, char** error);
/** The persisted right's tag. */
LA_EXPORT int32_t la_persisted_right_get_tag(void* right, int64_t* tag, char** error);
/** Sets the persisted right's tag. */
LA_EXPORT int32_t la_persisted_right_set_tag(void* right, int64_t tag, char** error);

/* ---- The right store ---------------------------------------------------------------------------- */

/** Removes every stored right. */
LA_EXPORT int32_t la_right_store_remove_all_rights(void* store, char** error);
/** Removes a persisted right. */
LA_EXPORT int32_t la_right_store_remove_right(void* store, void* right, char** error);
/** Removes the right stored under `identifier`. */
LA_EXPORT int32_t la_right_store_remove_right_for_identifier(void* store, const char* identifier, char** error);
/** The right stored under `identifier`. */
LA_EXPORT int32_t la_right_store_right_for_identifier(void* store, const char* identifier, void** out, char** error);
/** Saves `right` under `identifier` and answers the persisted right. */
LA_EXPORT int32_t la_right_store_save_right(void* store, void* right, const char* identifier, void** out,
                                            char** error);
/** Saves `right` under `identifier` with `secret_len` bytes of secret (NULL or 0: an empty secret). */
LA_EXPORT int32_t la_right_store_save_right_with_secret(void* store, void* right, const char* identifier,
                                                        const uint8_t* secret, size_t secret_len, void** out,
                                                        char** error);
/** A new handle on the shared store. */
LA_EXPORT int32_t la_right_store_shared(void** out, char** error);

/* ---- Secrets and keys --------------------------------------------------------------------------- */

/** Whether the private key can decrypt with `algorithm`. */
LA_EXPORT int32_t la_private_key_can_decrypt_using_algorithm(void* key, const char* algorithm, uint8_t* out,
                                                             char** error);
/** Whether the private key can exchange keys with `algorithm`. */
LA_EXPORT int32_t la_private_key_can_exchange_keys_using_algorithm(void* key, const char* algorithm, uint8_t* out,
                                                                   char** error);
/** Whether the private key can sign with `algorithm`. */
LA_EXPORT int32_t la_private_key_can_sign_using_algorithm(void* key, const char* algorithm, uint8_t* out,
                                                          char** error);
/** Decrypts `data` with the private key. */
LA_EXPORT int32_t la_private_key_decrypt_data(void* key, const uint8_t* data, size_t data_len, const char* algorithm,
                                              uint8_t** out_bytes, size_t* out_len, char** error);
/** Derives a shared secret with a peer's public key; `requested_size` below 0 and `has_shared_info`
 * 0 leave those parameters out. */
LA_EXPORT int32_t la_private_key_exchange_keys_with_public_key(void* key, const uint8_t* public_key,
                                                               size_t public_key_len, const char* algorithm,
                                                               int64_t requested_size, const uint8_t* shared_info,
                                                               size_t shared_info_len, uint8_t has_shared_info,
                                                               uint8_t** out_bytes, size_t* out_len, char** error);
/** The private key's public key (a new handle). */
LA_EXPORT int32_t la_private_key_get_public_key(void* key, void** out, char** error);
/** Signs `data` with the private key. */
LA_EXPORT int32_t la_private_key_sign_data(void* key, const uint8_t* data, size_t data_len, const char* algorithm,
                                           uint8_t** out_bytes, size_t* out_len, char** error);
/** Whether the public key can encrypt with `algorithm`. */
LA_EXPORT int32_t la_public_key_can_encrypt_using_algorithm(void* key, const char* algorithm, uint8_t* out,
                                                            char** error);
/** Whether the public key can verify with `algorithm`. */
LA_EXPORT int32_t la_public_key_can_verify_using_algorithm(void* key, const char* algorithm, uint8_t* out,
                                                           char** error);
/** Encrypts `data` for the public key. */
LA_EXPORT int32_t la_public_key_encrypt_data(void* key, const uint8_t* data, size_t data_len, const char* algorithm,
                                             uint8_t** out_bytes, size_t* out_len, char** error);
/** The public key's exported bytes. */
LA_EXPORT int32_t la_public_key_export_bytes(void* key, uint8_t** out_bytes, size_t* out_len, char** error);
/** Succeeds when `signature` is a valid signature of `signed_data`; otherwise the platform's error. */
LA_EXPORT int32_t la_public_key_verify_data(void* key, const uint8_t* signed_data, size_t signed_data_len,
                                            const uint8_t* signature, size_t signature_len, const char* algorithm,
                                            char** error);
/** The secret's bytes. */
LA_EXPORT int32_t la_secret_load_data(void* secret, uint8_t** out_bytes, size_t* out_len, char** error);

/* ---- Release functions: NULL is ignored; any other handle, of whatever kind, is released once. A
 * pointer that is not a live handle is ignored too. ------------------------------------------------ */
LA_EXPORT void la_context_release(void* handle);
LA_EXPORT void la_right_release(void* handle);
LA_EXPORT void la_persisted_right_release(void* handle);
LA_EXPORT void la_right_store_release(void* handle);
LA_EXPORT void la_secret_release(void* handle);
LA_EXPORT void la_private_key_release(void* handle);
LA_EXPORT void la_public_key_release(void* handle);
LA_EXPORT void la_authentication_requirement_release(void* handle);
LA_EXPORT void la_biometry_fallback_requirement_release(void* handle);
LA_EXPORT void la_environment_release(void* handle);
LA_EXPORT void la_environment_state_release(void* handle);
LA_EXPORT void la_environment_mechanism_release(void* handle);
LA_EXPORT void la_environment_observer_release(void* handle);

#ifdef __cplusplus
}
#endif

#endif
