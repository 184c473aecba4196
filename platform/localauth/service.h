#pragma once
// A software local-authentication platform: contexts, the environment, rights and the right store
// over a simulated computer.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/localauth/computer.h"
#include "platform/localauth/context.h"
#include "platform/localauth/domain_state.h"
#include "platform/localauth/environment.h"
#include "platform/localauth/evaluation.h"
#include "platform/localauth/executor.h"
#include "platform/localauth/platform_error.h"
#include "platform/localauth/policies.h"
#include "platform/localauth/profile.h"

namespace tavrin::platform::localauth {

class RightStore;

/// The process's software platform. Tests script it with `configure` and change the simulated
/// computer with `change`; a person answers its dialog.
class Service final : public Computer {
 public:
  /// The one service of the process, first configured from the environment.
  static Service& shared();

  explicit Service(Profile profile);
  ~Service() override;
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  /// A new context with default settings, or nullptr when the profile refuses contexts.
  std::shared_ptr<Context> new_context();
  /// Replaces the profile and forgets prompts; answers still pending are dropped, never delivered.
  void configure(Profile profile);
  /// Changes the simulated computer in place (enrolling a finger, pairing a companion, ...) and
  /// tells the environment's observers when its state changed.
  void change(const std::function<void(Profile&)>& edit);
  /// Replaces the presenter used when no evaluation is scripted (the dialog by default).
  void set_presenter(Presenter presenter);
  /// Every prompt shown since the last `configure`, oldest first.
  std::vector<Prompt> prompts() const;
  /// Number of contexts alive right now.
  int live_contexts() const { return live_contexts_.load(); }
  /// The time limit a blocking wait of `requested` really gets (shortened only in test builds).
  std::chrono::milliseconds wait_limit(std::chrono::milliseconds requested) const;

  /// Whether `policy` can be evaluated now: the scripted answer, else what the computer allows.
  Preflight preflight(std::int64_t policy) const override;
  /// Shows `prompt` (or answers from the script) and calls `done` later on another thread. A
  /// computer that cannot evaluate the policy, or a prompt that may not ask, answers at once.
  void evaluate(Prompt prompt, Completion done) override;
  void refuse(PlatformError error, Completion done) override;

  /// The raw biometry type of the computer.
  std::int64_t raw_biometry_type() const override;
  /// Major version of the running system.
  int system_major() const override;
  /// The domain state right now.
  DomainState domain_state() const override;
  /// The hash of the enrolled biometric set right now.
  std::optional<Bytes> biometry_state_hash() const override;
  /// The environment's state right now.
  std::shared_ptr<const EnvironmentState> environment_state() const override;
  /// The current user's environment (one object for the life of the service).
  std::shared_ptr<Environment> current_user_environment() const { return environment_; }

  /// The shared right store (one object for the life of the service).
  std::shared_ptr<RightStore> right_store() const { return right_store_; }
  /// The folder the right store keeps its file in.
  std::filesystem::path data_folder() const override;
  /// Where rights keep their secrets and private keys: the system keychain unless a test gave
  /// another one with `use_keychain` (nullptr gives the system keychain back).
  keychain::Keychain& keychain() const override;
  void use_keychain(keychain::Keychain* keychain);

  /// The executor the platform's asynchronous operations run and answer on.
  Executor& executor() override { return executor_; }

 private:
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  Preflight hardware_preflight(std::int64_t policy) const;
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
  keychain::Keychain* keychain_ = nullptr;
  std::shared_ptr<Environment> environment_;
  std::shared_ptr<RightStore> right_store_;
  // Last, so that it stops first: its tasks may still reach everything above.
  Executor executor_;
};

}  // namespace tavrin::platform::localauth
