#include "local-authentication/bridge/handles.h"

#include <mutex>
#include <unordered_map>

namespace tavrin::la_bridge {
namespace {

// Live handles by the pointer handed out. Looking a pointer up here before reading it is what lets a
// stale or foreign pointer be refused instead of being dereferenced.
struct Registry {
  std::mutex mutex;
  std::unordered_map<void*, std::shared_ptr<LABridgeHandleBase>> live;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

std::string_view class_name(HandleKind kind) {
  switch (kind) {
    case HandleKind::Context: return "LAContext";
    case HandleKind::Right: return "LARight";
    case HandleKind::PersistedRight: return "LAPersistedRight";
    case HandleKind::RightStore: return "LARightStore";
    case HandleKind::Secret: return "LASecret";
    case HandleKind::PrivateKey: return "LAPrivateKey";
    case HandleKind::PublicKey: return "LAPublicKey";
    case HandleKind::AuthenticationRequirement: return "LAAuthenticationRequirement";
    case HandleKind::BiometryFallbackRequirement: return "LABiometryFallbackRequirement";
    case HandleKind::Environment: return "LAEnvironment";
    case HandleKind::EnvironmentState: return "LAEnvironmentState";
    case HandleKind::EnvironmentMechanism: return "LAEnvironmentMechanism";
    case HandleKind::EnvironmentObserver: return "LAEnvironmentObserver";
  }
  return "LAContext";
}

void* hand_out(std::shared_ptr<LABridgeHandleBase> handle) {
  void* pointer = handle.get();
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.live.emplace(pointer, std::move(handle));
  return pointer;
}

std::shared_ptr<LABridgeHandleBase> find_handle(void* pointer) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.live.find(pointer);
  return it == r.live.end() ? nullptr : it->second;
}

void release_handle(void* pointer) noexcept {
  if (pointer == nullptr) return;
  std::shared_ptr<LABridgeHandleBase> dropped;
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    auto it = r.live.find(pointer);
    if (it == r.live.end()) return;
    dropped = std::move(it->second);
    r.live.erase(it);
  }
  // `dropped` goes here, outside the lock: the platform object may run its own clean-up.
}

std::size_t live_handles() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.live.size();
}

}  // namespace tavrin::la_bridge
