#ifndef TAVRIN_LOCAL_AUTHENTICATION_H
#define TAVRIN_LOCAL_AUTHENTICATION_H
/* The local-authentication bridge: plain C functions over the platform's authentication service.
 *
 * Every function that can fail returns a signed 32-bit status, 0 on success. On failure, when
 * `error` is not NULL, *error receives a malloc'ed UTF-8 copy of the error's message that the caller
 * frees with free(); outputs are written only on success. Handles are opaque, owned by the caller and
 * released with any la_*_release function; each handle carries its kind, and a handle of the wrong
 * kind is refused as an invalid argument. */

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

/* Release functions: NULL is ignored; any other handle, of whatever kind, is released once. A pointer
 * that is not a live handle is ignored too. */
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
