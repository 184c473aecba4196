// The context functions that read its domain state: opaque hashes, the biometry type and the
// companion types.

#include <algorithm>
#include <string>

#include "local-authentication/bridge/bridge_error.h"
#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/local_authentication.h"
#include "local-authentication/bridge/outputs.h"
#include "local-authentication/bridge/policy.h"
#include "local-authentication/bridge/version_gate.h"
#include "platform/localauth/context.h"

using namespace tavrin::la_bridge;

namespace {

// Feature names for the version gate. The companion getters pass their own name, so the gate is
// told which part of the domain state was asked for.
constexpr const char* kDomainState = "domainState";
constexpr const char* kCompanionState = "domainState.companion";

// The domain state of a checked context, after the gate of `feature`.
la::DomainState gated_domain_state(void* context, const char* feature) {
  // The handle is checked before the system version, so a bad handle is reported as such on older
  // systems too. The environment functions check in the opposite order.
  auto handle = require_handle<LAContextHandle>(context);
  require_system_15(feature);
  // Returned by value and read anew for each getter call, so two getters called in turn may
  // describe different moments.
  return handle->value->domain_state();
}

// The only companion type the bridge names; every other one reads as 0.
std::int32_t encoded_companion_type(std::int64_t raw) { return raw == 1 ? 1 : 0; }

}  // namespace

extern "C" {

// The one getter here without the version gate: it reads the context's own evaluated state instead
// of the DomainState the others use.
int32_t la_context_get_evaluated_policy_domain_state(void* context, uint8_t** bytes, size_t* length, char** error) {
  return guarded(error, [&] {
    auto handle = require_handle<LAContextHandle>(context);
    bytes_out(handle->value->evaluated_policy_domain_state(), bytes, length);
  });
}

// The temporary DomainState lives until the end of the full expression, so its hash is still there
// while bytes_out reads it.
int32_t la_context_get_domain_state_hash(void* context, uint8_t** bytes, size_t* length, char** error) {
  return guarded(error, [&] { bytes_out(gated_domain_state(context, kDomainState).hash, bytes, length); });
}

int32_t la_context_get_domain_state_biometry_type(void* context, int32_t* type, char** error) {
  return guarded(error, [&] {
    if (type == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for domain-state biometry type");
    // The version passed below is the fixed 15, not the running system's as in
    // la_context_get_biometry_type, because the gate has been passed by then.
    const la::DomainState state = gated_domain_state(context, kDomainState);
    *type = reported_biometry_type(state.biometry_type, 15);
  });
}

int32_t la_context_get_domain_state_biometry_hash(void* context, uint8_t** bytes, size_t* length, char** error) {
  return guarded(error, [&] { bytes_out(gated_domain_state(context, kDomainState).biometry_hash, bytes, length); });
}

// Gives one entry for each raw type and does not merge equal ones, so the count matches the
// platform's: raw types 3, 1, 2 are encoded as 0, 1, 0 and come out as 0, 0, 1.
int32_t la_context_get_domain_state_companion_types(void* context, int32_t** types, size_t* count, char** error) {
  return guarded(error, [&] {
    const la::DomainState state = gated_domain_state(context, kCompanionState);
    std::vector<std::int32_t> encoded;
    for (std::int64_t raw : state.companion_types) encoded.push_back(encoded_companion_type(raw));
    // The platform's set has no order; sorting makes the answer independent of it.
    std::sort(encoded.begin(), encoded.end());
    int32_array_out(encoded, types, count);
  });
}

int32_t la_context_get_domain_state_companion_hash(void* context, uint8_t** bytes, size_t* length, char** error) {
  return guarded(error, [&] { bytes_out(gated_domain_state(context, kCompanionState).companion_hash, bytes, length); });
}

int32_t la_context_get_domain_state_companion_hash_for_type(void* context, int32_t companion_type, uint8_t** bytes,
                                                            size_t* length, char** error) {
  return guarded(error, [&] {
    const la::DomainState state = gated_domain_state(context, kCompanionState);
    // The gate has already run, so an older system is reported before a wrong type. The 0 that
    // stands for unnamed types in the companion list is refused here too, so a listed entry cannot
    // always be passed back.
    if (companion_type != 1)
      fail(LABridgeError::invalidArgument, "unsupported companion type on macOS: " + std::to_string(companion_type));
    // companion_type can only be 1 at this point, which is why the literal is used.
    bytes_out(state.companion_hash_for(1), bytes, length);
  });
}

}  // extern "C"
