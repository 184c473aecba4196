/*
 * Moves a right through its states: authorize sets authorizing and then, by the prompt's answer,
 * authorized or not_authorized, which is also where deauthorize leaves it. The mutex guards state_
 * and tag_, shared by callers and running operations; the requirement and the bound set are const
 * and need no lock. Running operations hold the right through shared_from_this, so a shared_ptr
 * must own it before they start.
 */
#include "platform/localauth/right.h"

#include "platform/localauth/policies.h"

namespace tavrin::platform::localauth {

// The requirement is copied, not moved, because the same argument list also reads it, in
// unspecified order.
Right::Right(Computer& computer, AuthenticationRequirement requirement)
    : Right(computer, requirement,
            requirement.binds_enrolment() ? computer.biometry_state_hash() : std::nullopt, RightState::unknown, 0) {}

Right::Right(Computer& computer, AuthenticationRequirement requirement, std::optional<Bytes> bound_enrolment,
             RightState state, std::int64_t tag)
    : computer_(computer),
      requirement_(std::move(requirement)),
      bound_enrolment_(std::move(bound_enrolment)),
      state_(state),
      tag_(tag) {}

RightState Right::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::int64_t Right::tag() const {
  std::lock_guard lock(mutex_);
  return tag_;
}

void Right::set_tag(std::int64_t tag) {
  std::lock_guard lock(mutex_);
  tag_ = tag;
}

void Right::set_state(RightState state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

std::optional<PlatformError> Right::enrolment_changed() const {
  // Two absent hashes compare equal, so a right created while there was no hash is refused only
  // once one appears.
  if (!requirement_.binds_enrolment() || computer_.biometry_state_hash() == bound_enrolment_) return std::nullopt;
  return PlatformError{codes::authentication_failed,
                       "The enrolled biometry has changed since the right was created."};
}

void Right::authorize(std::string reason, Reply<Nothing> done) {
  if (auto changed = enrolment_changed()) {
    set_state(RightState::not_authorized);
    // Posted rather than called here, because a reply comes from a thread other than the caller's.
    computer_.executor().post([done, changed] { done(std::nullopt, changed); });
    return;
  }
  set_state(RightState::authorizing);
  auto self = shared_from_this();
  computer_.evaluate(Prompt{requirement_.policy(), std::move(reason), std::nullopt, std::nullopt, true}, [self, done](Answer answer) {
    if (answer.value == std::optional<bool>(true)) {
      self->set_state(RightState::authorized);
      done(Nothing{}, std::nullopt);
      return;
    }
    self->set_state(RightState::not_authorized);
    // A plain "no" from the prompt is the platform's authentication failure.
    if (answer.value && !answer.error) answer.error = platform_error(codes::authentication_failed);
    // A cancelled prompt passes its own error on; an answer with neither value nor error replies
    // with neither.
    done(std::nullopt, std::move(answer.error));
  });
}

// Neither prompts nor changes the state. A changed enrolment is reported ahead of whatever the
// preflight would say.
void Right::check_can_authorize(Reply<Nothing> done) {
  auto self = shared_from_this();
  computer_.executor().post([self, done] {
    if (auto changed = self->enrolment_changed()) return done(std::nullopt, changed);
    Preflight preflight = self->computer_.preflight(self->requirement_.policy());
    if (preflight.can_evaluate) return done(Nothing{}, std::nullopt);
    done(std::nullopt, preflight.error.value_or(platform_error(codes::authentication_failed)));
  });
}

// The state changes on the executor, so state() may still give the old value until the reply has
// come.
void Right::deauthorize(Reply<Nothing> done) {
  auto self = shared_from_this();
  computer_.executor().post([self, done] {
    self->set_state(RightState::not_authorized);
    done(Nothing{}, std::nullopt);
  });
}

}  // namespace tavrin::platform::localauth
