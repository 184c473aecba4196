/*
 * Creates access controls, tracks the live ones by address and maps their flags to an
 * authentication policy. The shared registry holds weak references, so it never keeps an object
 * alive. Creation adds an entry, the destructor drops it, and a lookup compares the address
 * without reading through it; one mutex guards all three.
 */
#include "platform/localauth/access_control.h"

#include <mutex>
#include <unordered_map>

#include "platform/localauth/policies.h"

namespace tavrin::platform::localauth {
namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<const void*, std::weak_ptr<AccessControl>> live;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

std::shared_ptr<AccessControl> AccessControl::create(std::uint64_t flags) {
  // Declared before the lock so that, if the insertion throws, the mutex is released before the
  // destructor needs it.
  std::shared_ptr<AccessControl> control(new AccessControl(flags));
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.live[control.get()] = control;
  return control;
}

std::shared_ptr<AccessControl> AccessControl::find(const void* address) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.live.find(address);
  // lock() gives nullptr when the last owner has gone but the destructor has not yet removed the
  // entry.
  return it == r.live.end() ? nullptr : it->second.lock();
}

AccessControl::~AccessControl() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.live.find(this);
  if (it != r.live.end() && it->second.expired()) r.live.erase(it);
}

std::int64_t AccessControl::policy() const {
  const bool biometry = (flags_ & (access_flags::biometry_any | access_flags::biometry_current_set)) != 0;
  const bool companion = (flags_ & access_flags::companion) != 0;
  const bool passcode = (flags_ & (access_flags::device_passcode | access_flags::user_presence)) != 0;
  // A passcode flag overrides the rest: biometry_any | companion (2 | 32 = 34) gives
  // biometrics_or_companion, but adding user_presence (35) gives device_owner, as does 0.
  if (biometry && companion && !passcode) return policies::biometrics_or_companion;
  if (biometry && !passcode) return policies::biometrics;
  if (companion && !passcode) return policies::companion;
  return policies::device_owner;
}

std::optional<PlatformError> AccessControl::check_operation(std::int64_t operation) {
  if (operation >= access_operations::create_item && operation <= access_operations::use_key_key_exchange)
    return std::nullopt;
  return PlatformError{security_codes::param, "Unknown access-control operation " + std::to_string(operation) + "."};
}

}  // namespace tavrin::platform::localauth
