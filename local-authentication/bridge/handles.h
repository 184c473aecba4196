#pragma once
// Platform objects as they cross the boundary: retained handles that know their kind.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "local-authentication/bridge/bridge_error.h"

namespace tavrin::platform::localauth {
class Context;
class Right;
class PersistedRight;
class RightStore;
class Secret;
class PrivateKey;
class PublicKey;
struct AuthenticationRequirement;
struct BiometryFallbackRequirement;
class Environment;
struct EnvironmentState;
struct EnvironmentMechanism;
}  // namespace tavrin::platform::localauth

namespace tavrin::la_bridge {

/// The thirteen handle classes of the bridge.
enum class HandleKind {
  Context,
  Right,
  PersistedRight,
  RightStore,
  Secret,
  PrivateKey,
  PublicKey,
  AuthenticationRequirement,
  BiometryFallbackRequirement,
  Environment,
  EnvironmentState,
  EnvironmentMechanism,
  EnvironmentObserver,
};

/// The platform type a handle kind holds, as its messages name it ("LAContext", "LARight", ...).
std::string_view class_name(HandleKind kind);

/// Base of every handle: the kind is fixed at creation, so a handle of another kind is caught
/// instead of being misread.
class LABridgeHandleBase {
 public:
  virtual ~LABridgeHandleBase() = default;
  HandleKind kind() const { return kind_; }

 protected:
  explicit LABridgeHandleBase(HandleKind kind) : kind_(kind) {}

 private:
  HandleKind kind_;
};

/// A handle of kind `K` holding a strong reference `value` to its platform object.
template <HandleKind K, class Value>
class LABridgeHandle final : public LABridgeHandleBase {
 public:
  static constexpr HandleKind handle_kind = K;
  using value_type = Value;
  explicit LABridgeHandle(Value v) : LABridgeHandleBase(K), value(std::move(v)) {}
  const Value value;
};

class LACallbackEnvironmentObserver;

namespace la = platform::localauth;

/// The handle classes: each value is a strong reference to one platform object.
using LAContextHandle = LABridgeHandle<HandleKind::Context, std::shared_ptr<la::Context>>;
using LARightHandle = LABridgeHandle<HandleKind::Right, std::shared_ptr<la::Right>>;
using LAPersistedRightHandle = LABridgeHandle<HandleKind::PersistedRight, std::shared_ptr<la::PersistedRight>>;
using LARightStoreHandle = LABridgeHandle<HandleKind::RightStore, std::shared_ptr<la::RightStore>>;
using LASecretHandle = LABridgeHandle<HandleKind::Secret, std::shared_ptr<la::Secret>>;
using LAPrivateKeyHandle = LABridgeHandle<HandleKind::PrivateKey, std::shared_ptr<la::PrivateKey>>;
using LAPublicKeyHandle = LABridgeHandle<HandleKind::PublicKey, std::shared_ptr<la::PublicKey>>;
using LAAuthenticationRequirementHandle =
    LABridgeHandle<HandleKind::AuthenticationRequirement, std::shared_ptr<const la::AuthenticationRequirement>>;
using LABiometryFallbackRequirementHandle =
    LABridgeHandle<HandleKind::BiometryFallbackRequirement, std::shared_ptr<const la::BiometryFallbackRequirement>>;
using LAEnvironmentHandle = LABridgeHandle<HandleKind::Environment, std::shared_ptr<la::Environment>>;
using LAEnvironmentStateHandle = LABridgeHandle<HandleKind::EnvironmentState, std::shared_ptr<const la::EnvironmentState>>;
using LAEnvironmentMechanismHandle =
    LABridgeHandle<HandleKind::EnvironmentMechanism, std::shared_ptr<const la::EnvironmentMechanism>>;
using LAEnvironmentObserverHandle =
    LABridgeHandle<HandleKind::EnvironmentObserver, std::shared_ptr<LACallbackEnvironmentObserver>>;

/// Registers `handle` as live and returns the opaque pointer the caller owns.
void* hand_out(std::shared_ptr<LABridgeHandleBase> handle);

/// A new handle of class `Handle` on `value`, registered and handed out to the caller.
template <class Handle>
void* new_handle(typename Handle::value_type value) {
  return hand_out(std::make_shared<Handle>(std::move(value)));
}

/// The live handle behind `pointer` if it is one, else nullptr.
std::shared_ptr<LABridgeHandleBase> find_handle(void* pointer);

/// Drops the caller's reference: NULL and pointers that are not live handles are ignored.
void release_handle(void* pointer) noexcept;

/// Number of live handles (for tests and diagnostics).
std::size_t live_handles();

/// The handle of type `Handle` behind `pointer`, kept alive while the caller uses it. NULL is
/// "missing `<class>` handle"; anything else that is not a live handle of that kind is
/// "not an `<class>` handle"; both `invalidArgument`.
template <class Handle>
std::shared_ptr<Handle> require_handle(void* pointer) {
  const std::string name(class_name(Handle::handle_kind));
  if (pointer == nullptr) fail(LABridgeError::invalidArgument, "missing `" + name + "` handle");
  auto handle = find_handle(pointer);
  if (!handle || handle->kind() != Handle::handle_kind)
    fail(LABridgeError::invalidArgument, "not an `" + name + "` handle");
  return std::static_pointer_cast<Handle>(handle);
}

}  // namespace tavrin::la_bridge
