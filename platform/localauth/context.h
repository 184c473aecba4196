#pragma once
// One authentication context: its prompt texts, reuse window, interaction flag, credentials, the
// evaluations run on it and the domain state it reports.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/localauth/access_control.h"
#include "platform/localauth/bytes.h"
#include "platform/localauth/computer.h"
#include "platform/localauth/domain_state.h"
#include "platform/localauth/evaluation.h"

namespace tavrin::platform::localauth {


/// The longest reuse window of a biometric unlock the platform honours, in seconds.
inline constexpr double kMaximumAllowableReuseDuration = 300.0;

/// Credential types a context accepts.
namespace credential_types {
inline constexpr std::int64_t application_password = 0;
inline constexpr std::int64_t smart_card_pin = -3;
}  // namespace credential_types

/// One authentication context. Shared by its owner and any evaluation still running on it.
class Context : public std::enable_shared_from_this<Context> {
 public:
  /// A context on `computer`, counted in `live` for as long as it exists.
  Context(Computer& computer, std::atomic<int>& live);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  /// Whether `policy` can be evaluated now, without any prompt. A successful biometric preflight
  /// records the evaluated domain state.
  Preflight can_evaluate_policy(std::int64_t policy);
  /// Shows the prompt for `policy` with `reason`; `done` gets the answer later, on another thread.
  void evaluate_policy(std::int64_t policy, std::string reason, Completion done);
  /// Evaluates `control` for `operation`: an operation the platform does not know is refused,
  /// otherwise the prompt of the control's policy is shown.
  void evaluate_access_control(std::shared_ptr<AccessControl> control, std::int64_t operation, std::string reason,
                               Completion done);
  /// Cancels the evaluations still running (application cancel) and refuses every later one
  /// (invalid context).
  void invalidate();

  void set_localized_cancel_title(std::optional<std::string> title);
  std::optional<std::string> localized_cancel_title() const;
  void set_localized_fallback_title(std::optional<std::string> title);
  std::optional<std::string> localized_fallback_title() const;
  void set_localized_reason(std::string reason);
  std::string localized_reason() const;
  void set_allowable_reuse_duration(double seconds);
  double allowable_reuse_duration() const;
  void set_interaction_not_allowed(bool value);
  bool interaction_not_allowed() const;
  /// Sets (or, with nothing, clears) the credential of `type`; false on an invalidated context.
  bool set_credential(std::int64_t type, std::optional<SecretBytes> credential);
  bool is_credential_set(std::int64_t type) const;

  /// The raw biometry type of the computer.
  std::int64_t biometry_type() const;
  /// Major version of the running system.
  int system_major() const;
  /// The biometry state hash recorded by the last successful biometric evaluation or preflight.
  std::optional<Bytes> evaluated_policy_domain_state() const;
  /// The domain state of the computer right now.
  DomainState domain_state() const;

 private:
  struct Pending;
  void start(Prompt prompt, Completion done);
  Prompt prompt_for(std::int64_t policy, std::string reason) const;
  void record_domain_state(std::int64_t policy);

  Computer& computer_;
  std::atomic<int>& live_;
  mutable std::mutex mutex_;
  std::optional<std::string> cancel_title_;
  std::optional<std::string> fallback_title_;
  std::string reason_;
  double reuse_duration_ = 0;
  bool interaction_not_allowed_ = false;
  bool invalidated_ = false;
  std::map<std::int64_t, SecretBytes> credentials_;
  std::optional<Bytes> evaluated_domain_state_;
  std::vector<std::weak_ptr<Pending>> pending_;
};

}  // namespace tavrin::platform::localauth
