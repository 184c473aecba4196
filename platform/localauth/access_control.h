#pragma once
// Access-control objects: which authentication an item or key demands. Callers hold them by
// reference count and pass them across the bridge as untyped pointers.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/localauth/platform_error.h"

namespace tavrin::platform::localauth {

/// Flags an access control is made with (the platform's own bit values).
namespace access_flags {
inline constexpr std::uint64_t user_presence = 1u << 0;
inline constexpr std::uint64_t biometry_any = 1u << 1;
inline constexpr std::uint64_t biometry_current_set = 1u << 3;
inline constexpr std::uint64_t device_passcode = 1u << 4;
inline constexpr std::uint64_t companion = 1u << 5;
inline constexpr std::uint64_t either = 1u << 14;
inline constexpr std::uint64_t both = 1u << 15;
inline constexpr std::uint64_t private_key_usage = 1u << 30;
inline constexpr std::uint64_t application_password = 1ull << 31;
}  // namespace access_flags

/// Operations an access control is evaluated for: create or use an item, create a key, or use a
/// key to sign, decrypt or exchange keys.
namespace access_operations {
inline constexpr std::int64_t create_item = 0;
inline constexpr std::int64_t use_key_key_exchange = 5;
}  // namespace access_operations

/// An immutable access control. Only `create` makes one; every live one can be found again from
/// its address, so an address that is not one is refused instead of being read.
class AccessControl : public std::enable_shared_from_this<AccessControl> {
 public:
  /// A new access control with `flags`.
  static std::shared_ptr<AccessControl> create(std::uint64_t flags);
  /// The live access control at `address`, or nullptr when there is none there.
  static std::shared_ptr<AccessControl> find(const void* address);
  ~AccessControl();

  std::uint64_t flags() const { return flags_; }
  /// The policy an evaluation of this access control prompts with.
  std::int64_t policy() const;
  /// Nothing when `operation` is one the platform knows, else its refusal.
  static std::optional<PlatformError> check_operation(std::int64_t operation);

 private:
  explicit AccessControl(std::uint64_t flags) : flags_(flags) {}
  std::uint64_t flags_;
};

}  // namespace tavrin::platform::localauth
