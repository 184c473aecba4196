#pragma once
// What rights and persisted rights share: the same operations over either handle class, with the
// class's own name in the messages.

#include <string>

#include "local-authentication/bridge/bridge_error.h"
#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/la_await.h"
#include "local-authentication/bridge/outputs.h"
#include "platform/localauth/right.h"

namespace tavrin::la_bridge::right_operations {

/// Prompts to authorize the right: the reason is checked before the handle.
template <class Handle>
std::int32_t authorize(void* right, const char* localized_reason, char** error) {
  return guarded(error, [&] {
    std::string reason = required_string_in(localized_reason, "localized reason");
    std::shared_ptr<la::Right> target = require_handle<Handle>(right)->value;
    await_platform<la::Nothing>([&](Report<la::Nothing> report) { target->authorize(std::move(reason), report); });
  });
}

/// Succeeds when the right could be authorized now.
template <class Handle>
std::int32_t check_can_authorize(void* right, char** error) {
  return guarded(error, [&] {
    std::shared_ptr<la::Right> target = require_handle<Handle>(right)->value;
    await_platform<la::Nothing>([&](Report<la::Nothing> report) { target->check_can_authorize(report); });
  });
}

/// Revokes the right's authorization.
template <class Handle>
std::int32_t deauthorize(void* right, char** error) {
  return guarded(error, [&] {
    std::shared_ptr<la::Right> target = require_handle<Handle>(right)->value;
    await_platform<la::Nothing>([&](Report<la::Nothing> report) { target->deauthorize(report); });
  });
}

/// The right's state value.
template <class Handle>
std::int32_t get_state(void* right, std::int32_t* state, char** error) {
  return guarded(error, [&] {
    if (state == nullptr)
      fail(LABridgeError::invalidArgument,
           "missing output pointer for " + std::string(class_name(Handle::handle_kind)) + ".state");
    *state = static_cast<std::int32_t>(require_handle<Handle>(right)->value->state());
  });
}

/// The right's tag.
template <class Handle>
std::int32_t get_tag(void* right, std::int64_t* tag, char** error) {
  return guarded(error, [&] {
    if (tag == nullptr)
      fail(LABridgeError::invalidArgument,
           "missing output pointer for " + std::string(class_name(Handle::handle_kind)) + ".tag");
    *tag = require_handle<Handle>(right)->value->tag();
  });
}

/// Stores the right's tag.
template <class Handle>
std::int32_t set_tag(void* right, std::int64_t tag, char** error) {
  return guarded(error, [&] { require_handle<Handle>(right)->value->set_tag(tag); });
}

}  // namespace tavrin::la_bridge::right_operations
