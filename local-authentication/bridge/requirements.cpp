// Factories of authentication requirements and biometry fallbacks.

#include "local-authentication/bridge/bridge_error.h"
#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/local_authentication.h"
#include "platform/localauth/requirement.h"

using namespace tavrin::la_bridge;

namespace {

using Kind = la::AuthenticationRequirement::Kind;
using FallbackKind = la::BiometryFallbackRequirement::Kind;

// Builds the requirements that carry no fallback: the second field is always null here. The object
// is shared as const, so holders of the pointer can rely on its kind not changing.
int32_t make_requirement(void** out, Kind kind, char** error) {
  return guarded(error, [&] {
    if (out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for LAAuthenticationRequirement");
    *out = new_handle<LAAuthenticationRequirementHandle>(
        std::make_shared<const la::AuthenticationRequirement>(la::AuthenticationRequirement{kind, nullptr}));
  });
}

// Works like `make_requirement`, but a fallback consists of its kind alone.
int32_t make_fallback(void** out, FallbackKind kind, char** error) {
  return guarded(error, [&] {
    if (out == nullptr)
      fail(LABridgeError::invalidArgument, "missing output pointer for LABiometryFallbackRequirement");
    *out = new_handle<LABiometryFallbackRequirementHandle>(
        std::make_shared<const la::BiometryFallbackRequirement>(la::BiometryFallbackRequirement{kind}));
  });
}

}  // namespace

extern "C" {

// Leaves the null check of `out` to `make_requirement`, as do the other factories that only choose
// a kind.
int32_t la_authentication_requirement_biometry(void** out, char** error) {
  return make_requirement(out, Kind::biometry, error);
}

int32_t la_authentication_requirement_biometry_current_set(void** out, char** error) {
  return make_requirement(out, Kind::biometry_current_set, error);
}

// Does not go through `make_requirement`, which would leave the fallback null. The output pointer
// is checked first, so it is the error reported when the fallback handle is wrong as well. Copying
// the handle's shared pointer keeps the fallback object alive for as long as the requirement
// exists.
int32_t la_authentication_requirement_biometry_with_fallback(void* fallback, void** out, char** error) {
  return guarded(error, [&] {
    if (out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for LAAuthenticationRequirement");
    // The requirement keeps its own reference: the caller may release the fallback handle at once.
    auto kept = require_handle<LABiometryFallbackRequirementHandle>(fallback)->value;
    *out = new_handle<LAAuthenticationRequirementHandle>(std::make_shared<const la::AuthenticationRequirement>(
        la::AuthenticationRequirement{Kind::biometry_with_fallback, std::move(kept)}));
  });
}

int32_t la_authentication_requirement_default(void** out, char** error) {
  return make_requirement(out, Kind::platform_default, error);
}

// Yields a fallback handle, not a requirement: it takes effect by being passed to
// `la_authentication_requirement_biometry_with_fallback`. The default requirement has a separate
// factory.
int32_t la_biometry_fallback_requirement_default(void** out, char** error) {
  return make_fallback(out, FallbackKind::platform_default, error);
}

// Differs from the default fallback only in the kind stored, and its handle is used in the same
// way.
int32_t la_biometry_fallback_requirement_device_passcode(void** out, char** error) {
  return make_fallback(out, FallbackKind::device_passcode, error);
}

}  // extern "C"
