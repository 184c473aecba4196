#pragma once
// The shell's authentication context: one bridge context that releases itself.

#include <optional>
#include <string_view>

#include "local-authentication/wrapper/LABiometryType.h"
#include "local-authentication/wrapper/LAError.h"
#include "local-authentication/wrapper/LAPolicy.h"
#include "local-authentication/wrapper/OwnedHandle.h"

namespace tavrin::local_authentication {

/// An authentication context owning one bridge context; destroying it releases the bridge handle
/// exactly once. It moves but is never copied or shared. Every operation raises `LAError` on failure.
class LAContext {
 public:
  /// A fresh context with default settings.
  static LAContext create();

  /// Whether `policy` can be evaluated now, without a prompt. A refusal with a reason is an error.
  bool can_evaluate_policy(LAPolicy policy) const;
  /// Prompts with `localized_reason` and waits (up to the bridge's limit) for the answer. An empty
  /// reason, or one with a NUL byte, is refused before the bridge is called.
  bool evaluate_policy(LAPolicy policy, std::string_view localized_reason) const;
  /// Sets the cancel button's title; nothing restores the default. A NUL byte inside is refused
  /// and nothing is set.
  void set_localized_cancel_title(std::optional<std::string_view> title);
  /// The computer's biometry kind.
  LABiometryType biometry_type() const;

 private:
  explicit LAContext(OwnedHandle handle) : handle_(std::move(handle)) {}
  OwnedHandle handle_;
};

}  // namespace tavrin::local_authentication
