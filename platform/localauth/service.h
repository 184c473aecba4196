#pragma once
// A software local-authentication platform: authentication contexts over a simulated computer.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/localauth/platform_error.h"
#include "platform/localauth/profile.h"

namespace tavrin::platform::localauth {

/// The platform's policy values.
namespace policies {
inline constexpr std::int64_t biometrics = 1;
inline constexpr std::int64_t device_owner = 2;
inline constexpr std::int64_t companion = 3;
inline constexpr std::int64_t biometrics_or_companion = 4;
}  // namespace policies

/// Answer of a preflight: whether the policy can be evaluated now, and the platform's reason if not.
struct Preflight {
  bool can_evaluate = false;
  std::optional<PlatformError> error;
};

/// What an evaluation delivers: a value, an error, or (when both are empty) nothing at all.
struct Answer {
  std::optional<bool> value;
  std::optional<PlatformError> error;
};

/// Called once with the answer of an evaluation, from a thread that is not the caller's.
using Completion = std::function<void(Answer)>;

/// One prompt the platform showed: the policy, the reason and the cancel title it showed them with.
struct Prompt {
  std::int64_t policy = 0;
  std::string reason;
  std::optional<std::string> cancel_title;
};

/// Shows a prompt to a person and calls the completion with their answer.
using Presenter = std::function<void(const Prompt&, Completion)>;

class Service;

/// One authentication context with its own cancel title. Shared by its owner and any evaluation
/// still running on it.
class Context : public std::enable_shared_from_this<Context> {
 public:
  explicit Context(Service& service);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  /// Whether `policy` can be evaluated now, without any prompt.
  Preflight can_evaluate_policy(std::int64_t policy) const;
  /// Shows the prompt for `policy` with `reason`; `done` gets the answer later, on another thread.
  void evaluate_policy(std::int64_t policy, std::string reason, Completion done);
  /// Sets the cancel button's title; nothing restores the default title.
  void set_localized_cancel_title(std::optional<std::string> title);
  std::optional<std::string> localized_cancel_title() const;
  /// The raw biometry type of the computer.
  std::int64_t biometry_type() const;
  /// Major version of the running system.
  int system_major() const;

 private:
  Service& service_;
  mutable std::mutex mutex_;
  std::optional<std::string> cancel_title_;
};

/// The process's software platform. Tests script it with `configure`; a person answers its dialog.
class Service {
 public:
  /// The one service of the process, first configured from the environment.
  static Service& shared();

  explicit Service(Profile profile);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  /// A new context with default settings, or nullptr when the profile refuses contexts.
  std::shared_ptr<Context> new_context();
  /// Replaces the profile and forgets prompts; answers still pending are dropped, never delivered.
  void configure(Profile profile);
  /// Replaces the presenter used when no evaluation is scripted (the dialog by default).
  void set_presenter(Presenter presenter);
  /// Every prompt shown since the last `configure`, oldest first.
  std::vector<Prompt> prompts() const;
  /// Number of contexts alive right now.
  int live_contexts() const { return live_contexts_.load(); }
  /// The time limit a blocking wait of `requested` really gets (shortened only in test builds).
  std::chrono::milliseconds wait_limit(std::chrono::milliseconds requested) const;

 private:
  friend class Context;
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  Preflight preflight(std::int64_t policy) const;
  Preflight hardware_preflight(std::int64_t policy) const;
  void evaluate(Prompt prompt, Completion done);
  void deliver(const Outcome& outcome, Completion done);
  void log_prompt(const Prompt& prompt) const;
  void stop_answers();

  mutable std::mutex mutex_;
  Profile profile_;
  Presenter presenter_;
  std::vector<Prompt> prompts_;
  std::vector<Completion> unanswered_;
  std::list<Worker> workers_;
  std::atomic<int> live_contexts_{0};
};

}  // namespace tavrin::platform::localauth
