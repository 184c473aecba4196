// The right functions: create a right, read its state, read and write its tag, and authorize,
// check and revoke it through the platform's prompt.

#include "local-authentication/bridge/local_authentication.h"
#include "local-authentication/bridge/right_operations.h"
#include "platform/localauth/requirement.h"
#include "platform/localauth/service.h"

using namespace tavrin::la_bridge;

namespace {

void* new_right(la::AuthenticationRequirement requirement) {
  return new_handle<LARightHandle>(std::make_shared<la::Right>(la::Service::shared(), std::move(requirement)));
}

}  // namespace

extern "C" {

int32_t la_right_authorize(void* right, const char* localized_reason, char** error) {
  return right_operations::authorize<LARightHandle>(right, localized_reason, error);
}

int32_t la_right_check_can_authorize(void* right, char** error) {
  return right_operations::check_can_authorize<LARightHandle>(right, error);
}

int32_t la_right_deauthorize(void* right, char** error) {
  return right_operations::deauthorize<LARightHandle>(right, error);
}

int32_t la_right_get_state(void* right, int32_t* state, char** error) {
  return right_operations::get_state<LARightHandle>(right, state, error);
}

int32_t la_right_get_tag(void* right, int64_t* tag, char** error) {
  return right_operations::get_tag<LARightHandle>(right, tag, error);
}

int32_t la_right_new(void** out, char** error) {
  return guarded(error, [&] {
    if (out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for LARight");
    *out = new_right(la::AuthenticationRequirement{});
  });
}

int32_t la_right_new_with_requirement(void* requirement, void** out, char** error) {
  return guarded(error, [&] {
    if (out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for LARight");
    // The right keeps its own copy of the requirement; the caller's handle is not consumed.
    *out = new_right(*require_handle<LAAuthenticationRequirementHandle>(requirement)->value);
  });
}

int32_t la_right_set_tag(void* right, int64_t tag, char** error) {
  return right_operations::set_tag<LARightHandle>(right, tag, error);
}

}  // extern "C"
