// The right-store functions: the shared store, saving rights under identifiers (with a secret or
// without), finding them again and removing them.

#include <string>

#include "local-authentication/bridge/bridge_error.h"
#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/la_await.h"
#include "local-authentication/bridge/local_authentication.h"
#include "local-authentication/bridge/outputs.h"
#include "platform/localauth/right_store.h"
#include "platform/localauth/service.h"

using namespace tavrin::la_bridge;

namespace {

using PersistedRightPtr = std::shared_ptr<la::PersistedRight>;

// Called before any platform work, so a right is not saved or looked up when there is nowhere to
// put the resulting handle.
void require_right_out(void** out) {
  if (out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for LAPersistedRight");
}

// Fixes the name used in the messages, so a null gives "identifier must not be null" from every
// function here that takes one.
std::string identifier_in(const char* identifier) { return required_string_in(identifier, "identifier"); }

// Saves after the checks of both save functions: output, identifier, (the secret copy), store, right.
void* save(void* store, void* right, std::string identifier, std::optional<la::SecretBytes> secret) {
  // Holds shared pointers to the store and the right, not the handles, so both objects stay alive
  // through the wait even if a handle is released meanwhile.
  auto target = require_handle<LARightStoreHandle>(store)->value;
  std::shared_ptr<la::Right> saved = require_handle<LARightHandle>(right)->value;
  // An absent secret and an empty one stay different: `std::nullopt` means none was given, while
  // an empty `SecretBytes` is still a value.
  auto kept = std::make_shared<std::optional<la::SecretBytes>>(std::move(secret));
  PersistedRightPtr persisted = await_platform<PersistedRightPtr>([&](Report<PersistedRightPtr> report) {
    // The moves leave the identifier and the secret used up, so this callback must run only once.
    target->save_right(saved, std::move(identifier), std::move(*kept), report);
  });
  // The handle is made only after the wait has returned a persisted right; a failure before that
  // creates none.
  return new_handle<LAPersistedRightHandle>(std::move(persisted));
}

}  // namespace

extern "C" {

int32_t la_right_store_remove_all_rights(void* store, char** error) {
  return guarded(error, [&] {
    auto target = require_handle<LARightStoreHandle>(store)->value;
    await_platform<la::Nothing>([&](Report<la::Nothing> report) { target->remove_all_rights(report); });
  });
}

// Takes a persisted right, while saving takes a plain one. The caller's handle is not released
// here, so it still has to be released after the removal.
int32_t la_right_store_remove_right(void* store, void* right, char** error) {
  return guarded(error, [&] {
    auto target = require_handle<LARightStoreHandle>(store)->value;
    auto removed = require_handle<LAPersistedRightHandle>(right)->value;
    await_platform<la::Nothing>([&](Report<la::Nothing> report) { target->remove_right(removed, report); });
  });
}

// Needs no right handle. The identifier is checked before the store, so an empty identifier is the
// error reported when both are wrong.
int32_t la_right_store_remove_right_for_identifier(void* store, const char* identifier, char** error) {
  return guarded(error, [&] {
    std::string name = identifier_in(identifier);
    auto target = require_handle<LARightStoreHandle>(store)->value;
    await_platform<la::Nothing>(
        [&](Report<la::Nothing> report) { target->remove_right_for_identifier(std::move(name), report); });
  });
}

// Checks run in the order output pointer, identifier, store. The result is a new handle, which the
// caller releases like one from a save.
int32_t la_right_store_right_for_identifier(void* store, const char* identifier, void** out, char** error) {
  return guarded(error, [&] {
    require_right_out(out);
    std::string name = identifier_in(identifier);
    auto target = require_handle<LARightStoreHandle>(store)->value;
    PersistedRightPtr found = await_platform<PersistedRightPtr>(
        [&](Report<PersistedRightPtr> report) { target->right_for_identifier(std::move(name), report); });
    *out = new_handle<LAPersistedRightHandle>(std::move(found));
  });
}

// Passes no secret at all, which is not the same as calling the variant with a secret of length 0.
int32_t la_right_store_save_right(void* store, void* right, const char* identifier, void** out, char** error) {
  return guarded(error, [&] {
    require_right_out(out);
    std::string name = identifier_in(identifier);
    *out = save(store, right, std::move(name), std::nullopt);
  });
}

int32_t la_right_store_save_right_with_secret(void* store, void* right, const char* identifier,
                                              const uint8_t* secret, size_t secret_len, void** out, char** error) {
  return guarded(error, [&] {
    require_right_out(out);
    std::string name = identifier_in(identifier);
    // Copied before the handles are looked at; NULL or a length of 0 is an empty secret.
    la::SecretBytes copy(bytes_in(secret, secret_len, "secret"));
    *out = save(store, right, std::move(name), std::move(copy));
  });
}

// Each call wraps the service's store in a new handle, so each handle needs its own release.
int32_t la_right_store_shared(void** out, char** error) {
  return guarded(error, [&] {
    if (out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for LARightStore");
    *out = new_handle<LARightStoreHandle>(la::Service::shared().right_store());
  });
}

}  // extern "C"
