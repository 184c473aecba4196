/*
 * Runs the prompts of one authentication context through the simulated computer and delivers at
 * most one answer per evaluation. Both evaluate calls build a prompt from the texts and flags set
 * so far and pass it to `start`, which registers the evaluation in `pending_`; the computer's
 * later answer and `invalidate` then compete to deliver it. `mutex_` guards the mutable state and
 * is not held while the computer or a completion is called. Once set, `invalidated_` is not reset.
 */
#include "platform/localauth/context.h"

#include <atomic>
#include <utility>

#include "platform/localauth/policies.h"

namespace tavrin::platform::localauth {

// An evaluation still running: whichever comes first, its answer or an invalidation, is delivered;
// the other is dropped.
struct Context::Pending {
  explicit Pending(Completion d) : done(std::move(d)) {}
  // Takes the completion out under the lock and runs it outside, so a second caller finds null and
  // does nothing. Exchanging with nullptr, rather than merely moving, is what guarantees that
  // emptiness.
  void answer(Answer a) {
    Completion once;
    {
      std::lock_guard lock(mutex);
      once = std::exchange(done, nullptr);
    }
    if (once) once(std::move(a));
  }
  std::mutex mutex;
  Completion done;
};

// The counter belongs to someone else and must outlive the context, since the destructor takes
// this increment back.
Context::Context(Computer& computer, std::atomic<int>& live) : computer_(computer), live_(live) { ++live_; }

Context::~Context() { --live_; }

// The lock is let go before the preflight because `record_domain_state` takes `mutex_` itself, and
// one thread must not lock a `std::mutex` twice.
Preflight Context::can_evaluate_policy(std::int64_t policy) {
  {
    std::lock_guard lock(mutex_);
    if (invalidated_) return {false, platform_error(codes::invalid_context)};
  }
  Preflight answer = computer_.preflight(policy);
  if (answer.can_evaluate) record_domain_state(policy);
  return answer;
}

void Context::evaluate_policy(std::int64_t policy, std::string reason, Completion done) {
  start(prompt_for(policy, std::move(reason)), std::move(done));
}

void Context::evaluate_access_control(std::shared_ptr<AccessControl> control, std::int64_t operation,
                                      std::string reason, Completion done) {
  // Checked before the context's own state: an unknown operation gets its own error even on an
  // invalidated context, and does not enter `pending_`.
  if (auto refused = AccessControl::check_operation(operation)) {
    computer_.refuse(*refused, std::move(done));
    return;
  }
  // The completion holds the control until the answer is in, so its owner may let go at once.
  Completion keep = [control, done = std::move(done)](Answer answer) { done(std::move(answer)); };
  start(prompt_for(control->policy(), std::move(reason)), std::move(keep));
}

void Context::invalidate() {
  // Strong references are gathered under the lock and answered after it, so a completion may call
  // back into this context without deadlock. As the list is cleared, a second call finds nothing
  // of the first to cancel.
  std::vector<std::shared_ptr<Pending>> running;
  {
    std::lock_guard lock(mutex_);
    invalidated_ = true;
    for (auto& weak : pending_)
      if (auto p = weak.lock()) running.push_back(std::move(p));
    pending_.clear();
  }
  for (auto& p : running) p->answer(Answer{std::nullopt, platform_error(codes::app_cancel)});
}

// Copies the settings at the moment of the call, so a title changed later does not reach a prompt
// already built. The last field is the inverse of the context's flag.
Prompt Context::prompt_for(std::int64_t policy, std::string reason) const {
  std::lock_guard lock(mutex_);
  return Prompt{policy, std::move(reason), cancel_title_, fallback_title_, !interaction_not_allowed_};
}

void Context::start(Prompt prompt, Completion done) {
  auto pending = std::make_shared<Pending>(std::move(done));
  bool refused = false;
  {
    // Reading the flag and registering happen under one lock: an `invalidate` comes either before,
    // and the evaluation is refused, or after, and finds it in the list.
    std::lock_guard lock(mutex_);
    refused = invalidated_;
    if (!refused) {
      // Finished evaluations leave expired weak references behind; sweeping them here keeps the
      // list from growing with each start.
      std::erase_if(pending_, [](const std::weak_ptr<Pending>& w) { return w.expired(); });
      pending_.push_back(pending);
    }
  }
  // The completion keeps this context alive until the answer is in, as the platform's task would.
  const std::int64_t policy = prompt.policy;
  Completion answer = [self = shared_from_this(), pending, policy](Answer a) {
    // Recorded before delivery, so a completion that reads `evaluated_policy_domain_state` sees
    // the new hash. Only an explicit true counts; false or a missing value records nothing.
    if (a.value == std::optional<bool>(true)) self->record_domain_state(policy);
    pending->answer(std::move(a));
  };
  if (refused) computer_.refuse(platform_error(codes::invalid_context), std::move(answer));
  else computer_.evaluate(std::move(prompt), std::move(answer));
}

// A policy without biometry, or a computer that reports no hash, leaves the previously recorded
// hash in place.
void Context::record_domain_state(std::int64_t policy) {
  if (!policies::uses_biometry(policy)) return;
  auto hash = computer_.biometry_state_hash();
  std::lock_guard lock(mutex_);
  if (hash) evaluated_domain_state_ = std::move(hash);
}

void Context::set_localized_cancel_title(std::optional<std::string> title) {
  std::lock_guard lock(mutex_);
  cancel_title_ = std::move(title);
}

std::optional<std::string> Context::localized_cancel_title() const {
  std::lock_guard lock(mutex_);
  return cancel_title_;
}

void Context::set_localized_fallback_title(std::optional<std::string> title) {
  std::lock_guard lock(mutex_);
  fallback_title_ = std::move(title);
}

std::optional<std::string> Context::localized_fallback_title() const {
  std::lock_guard lock(mutex_);
  return fallback_title_;
}

void Context::set_localized_reason(std::string reason) {
  std::lock_guard lock(mutex_);
  reason_ = std::move(reason);
}

std::string Context::localized_reason() const {
  std::lock_guard lock(mutex_);
  return reason_;
}

void Context::set_allowable_reuse_duration(double seconds) {
  std::lock_guard lock(mutex_);
  reuse_duration_ = seconds;
}

double Context::allowable_reuse_duration() const {
  std::lock_guard lock(mutex_);
  return reuse_duration_;
}

void Context::set_interaction_not_allowed(bool value) {
  std::lock_guard lock(mutex_);
  interaction_not_allowed_ = value;
}

bool Context::interaction_not_allowed() const {
  std::lock_guard lock(mutex_);
  return interaction_not_allowed_;
}

bool Context::set_credential(std::int64_t type, std::optional<SecretBytes> credential) {
  std::lock_guard lock(mutex_);
  if (invalidated_) return false;
  if (credential) credentials_.insert_or_assign(type, std::move(*credential));
  else credentials_.erase(type);
  return true;
}

bool Context::is_credential_set(std::int64_t type) const {
  std::lock_guard lock(mutex_);
  return credentials_.contains(type);
}

std::int64_t Context::biometry_type() const { return computer_.raw_biometry_type(); }

int Context::system_major() const { return computer_.system_major(); }

std::optional<Bytes> Context::evaluated_policy_domain_state() const {
  std::lock_guard lock(mutex_);
  return evaluated_domain_state_;
}

DomainState Context::domain_state() const { return computer_.domain_state(); }

}  // namespace tavrin::platform::localauth
