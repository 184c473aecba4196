/*
 * Answers authentication requests on behalf of a simulated computer described by a profile. A
 * request first passes the hardware check and the interaction check, is then recorded, and goes
 * either to the next scripted outcome or to the presenter. Scripted answers and refusals run on
 * worker threads, which are stopped and joined before the profile is replaced or the service goes
 * away. One non-recursive mutex guards the profile, the prompts, the workers and the parked
 * completions, so presenters, completions and observers are called with it released.
 */
#include "platform/localauth/service.h"

#include <condition_variable>
#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include "keychain/keychain.h"
#include "platform/localauth/prompt_dialog.h"
#include "platform/localauth/right_store.h"

namespace tavrin::platform::localauth {

Service& Service::shared() {
  static Service service(profile_from_environment());
  return service;
}

Service::Service(Profile profile)
    : profile_(std::move(profile)),
      presenter_(present_prompt_dialog),
      environment_(std::make_shared<Environment>(*this)),
      right_store_(std::make_shared<RightStore>(*this)) {
  // The crypto library's own clean-up at exit must come after this service has stopped its
  // workers, which use it: initialising it first makes its exit handler run after ours.
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
}

Service::~Service() { stop_answers(); }

std::shared_ptr<Context> Service::new_context() {
  {
    // The lock covers only the profile check, so the context is built with the mutex free and may
    // call back into the service.
    std::lock_guard lock(mutex_);
    if (!profile_.contexts_available) return nullptr;
  }
  return std::make_shared<Context>(*this, live_contexts_);
}

// Old workers are joined before the new profile goes in, so none of them can answer under it. The
// presenter and the keychain stay as they were, and observers are not told, unlike with change.
void Service::configure(Profile profile) {
  stop_answers();
  std::lock_guard lock(mutex_);
  profile_ = std::move(profile);
  prompts_.clear();
}

void Service::change(const std::function<void(Profile&)>& edit) {
  std::shared_ptr<const EnvironmentState> before;
  std::shared_ptr<const EnvironmentState> after;
  {
    // The edit runs under the mutex, so it must work on the profile it is given and not call the
    // service, which would deadlock.
    std::lock_guard lock(mutex_);
    before = environment_state_of(profile_);
    edit(profile_);
    after = environment_state_of(profile_);
  }
  // Told after the lock is released, so an observer can query the service or change it again. An
  // edit that leaves the visible state equal tells nobody.
  if (!before->same_as(*after)) environment_->notify(before);
}

void Service::set_presenter(Presenter presenter) {
  std::lock_guard lock(mutex_);
  presenter_ = std::move(presenter);
}

std::vector<Prompt> Service::prompts() const {
  std::lock_guard lock(mutex_);
  return prompts_;
}

std::chrono::milliseconds Service::wait_limit(std::chrono::milliseconds requested) const {
#if TAVRIN_TEST_BUILD
  std::lock_guard lock(mutex_);
  if (profile_.wait_limit) return *profile_.wait_limit;
#endif
  return requested;
}

std::int64_t Service::raw_biometry_type() const {
  std::lock_guard lock(mutex_);
  // The qualifier is needed because the member function of the same name hides the free one.
  return localauth::raw_biometry_type(profile_);
}

int Service::system_major() const {
  std::lock_guard lock(mutex_);
  return profile_.system_major;
}

DomainState Service::domain_state() const {
  std::lock_guard lock(mutex_);
  return domain_state_of(profile_);
}

std::optional<Bytes> Service::biometry_state_hash() const {
  std::lock_guard lock(mutex_);
  return localauth::biometry_state_hash(profile_);
}

std::shared_ptr<const EnvironmentState> Service::environment_state() const {
  std::lock_guard lock(mutex_);
  return environment_state_of(profile_);
}

std::filesystem::path Service::data_folder() const {
  std::lock_guard lock(mutex_);
  return profile_.data_folder;
}

keychain::Keychain& Service::keychain() const {
  std::lock_guard lock(mutex_);
  return keychain_ != nullptr ? *keychain_ : keychain::system_keychain();
}

// The pointer is not owned: the keychain must outlive its use here, or be replaced with nullptr
// first.
void Service::use_keychain(keychain::Keychain* keychain) {
  std::lock_guard lock(mutex_);
  keychain_ = keychain;
}

Preflight Service::preflight(std::int64_t policy) const {
  std::lock_guard lock(mutex_);
  // A script decides alone, whatever the hardware. Kinds other than success and error give a
  // refusal without a reason. evaluate does not look at this script; it asks hardware_preflight
  // directly.
  if (const auto& scripted = profile_.preflight) {
    switch (scripted->kind) {
      case Outcome::Kind::Success: return {true, std::nullopt};
      case Outcome::Kind::Error: return {false, scripted->error};
      default: return {false, std::nullopt};
    }
  }
  return hardware_preflight(policy);
}

// What the simulated computer allows, before any script. Caller holds the lock.
Preflight Service::hardware_preflight(std::int64_t policy) const {
  auto refuse = [](std::int64_t code) { return Preflight{false, platform_error(code)}; };
  const Preflight allowed{true, std::nullopt};
  // The order of the checks sets which reason is reported: without a passcode each policy gets
  // passcode_not_set, even with a locked sensor. With a passcode, a locked sensor and a usable
  // companion, biometrics_or_companion is allowed before the switch is reached, while biometrics
  // ends in biometry_lockout.
  if (!profile_.passcode_set) return refuse(codes::passcode_not_set);
  if (policy == policies::device_owner) return allowed;
  const bool companion = companion_usable(profile_);
  if (policy == policies::companion) return companion ? allowed : refuse(codes::companion_not_available);
  // Biometry, or (policy 4) biometry or a companion.
  if (policy == policies::biometrics_or_companion && companion) return allowed;
  switch (profile_.hardware) {
    case Hardware::NoSensor: return refuse(codes::biometry_not_available);
    case Hardware::NotEnrolled: return refuse(codes::biometry_not_enrolled);
    case Hardware::LockedOut: return refuse(codes::biometry_lockout);
    case Hardware::Ready:
      return profile_.sensor_inaccessible ? refuse(codes::biometry_not_available) : allowed;
  }
  return refuse(codes::biometry_not_available);
}

void Service::evaluate(Prompt prompt, Completion done) {
  std::unique_lock lock(mutex_);
  Preflight allowed = hardware_preflight(prompt.policy);
  if (!allowed.can_evaluate) {
    // Nothing to show: the platform answers with the reason at once.
    lock.unlock();
    deliver(Outcome{Outcome::Kind::Error, *allowed.error, {}}, std::move(done));
    return;
  }
  if (!prompt.interaction_allowed) {
    lock.unlock();
    deliver(Outcome::fails_with(codes::not_interactive), std::move(done));
    return;
  }
  // Only prompts that passed both checks are recorded; refused ones appear neither in prompts nor
  // in the log.
  prompts_.push_back(prompt);
  log_prompt(prompt);
  if (profile_.evaluations.empty()) {
    // Copied under the lock, because set_presenter may replace the member while the copy is
    // running.
    Presenter presenter = presenter_;
    lock.unlock();
    presenter(prompt, std::move(done));
    return;
  }
  Outcome outcome = profile_.evaluations.front();
  // The last outcome is kept and repeats: a script of A, B answers three requests with A, B, B.
  if (profile_.evaluations.size() > 1) profile_.evaluations.pop_front();
  lock.unlock();
  deliver(outcome, std::move(done));
}

// Answers from a worker thread of its own, after the outcome's delay; a reset stops the wait and
// drops the answer.
void Service::deliver(const Outcome& outcome, Completion done) {
  std::lock_guard lock(mutex_);
  // Destroying a finished worker joins its thread. That is brief and cannot deadlock under the
  // mutex, since a worker sets its flag as its last step, after any locking of its own.
  workers_.remove_if([](const Worker& w) { return w.finished->load(); });
  // With no delay there is nothing to wait for, so the completion is parked without a thread. It
  // stays alive, uncalled, until stop_answers releases it.
  if (outcome.kind == Outcome::Kind::NeverAnswers && outcome.delay.count() == 0) {
    unanswered_.push_back(std::move(done));
    return;
  }
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::jthread thread([outcome, done = std::move(done), finished, this](std::stop_token stop) mutable {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock wait_lock(m);
    // The predicate is constantly false, so the wait returns false on timeout and on stop alike;
    // the token tells them apart.
    bool stopped = cv.wait_for(wait_lock, stop, outcome.delay, [] { return false; }) || stop.stop_requested();
    if (!stopped) {
      switch (outcome.kind) {
        case Outcome::Kind::Success: done(Answer{true, std::nullopt}); break;
        case Outcome::Kind::Failure: done(Answer{false, std::nullopt}); break;
        case Outcome::Kind::Error: done(Answer{std::nullopt, outcome.error}); break;
        case Outcome::Kind::NoResult: done(Answer{}); break;
        case Outcome::Kind::NeverAnswers: {
          std::lock_guard service_lock(mutex_);
          unanswered_.push_back(std::move(done));
          break;
        }
      }
    }
    done = nullptr;  // let go of the context before the worker counts as finished
    finished->store(true);
  });
  workers_.push_back(Worker{std::move(thread), std::move(finished)});
}

void Service::refuse(PlatformError error, Completion done) {
  deliver(Outcome{Outcome::Kind::Error, std::move(error), {}}, std::move(done));
}

void Service::log_prompt(const Prompt& prompt) const {
#if TAVRIN_TEST_BUILD
  // Reads the profile without locking, so the caller must hold the mutex, as evaluate does.
  if (profile_.prompt_log.empty()) return;
  nlohmann::json line = {{"policy", prompt.policy},
                         {"reason", prompt.reason},
                         {"cancelTitle", prompt.cancel_title ? nlohmann::json(*prompt.cancel_title) : nullptr}};
  // The replace handler puts a substitute character for invalid UTF-8 in a reason or title, where
  // the default would throw.
  std::ofstream(profile_.prompt_log, std::ios::app) << line.dump(-1, ' ', false,
                                                                 nlohmann::json::error_handler_t::replace)
                                                    << '\n';
#else
  (void)prompt;
#endif
}

// Must be called without the mutex. The lists are swapped out under it, but the join happens
// outside, because a worker parking its completion needs the mutex to finish.
void Service::stop_answers() {
  std::list<Worker> workers;
  std::vector<Completion> unanswered;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
    unanswered.swap(unanswered_);
  }
  for (Worker& w : workers) w.thread.request_stop();
  workers.clear();  // joins
  unanswered.clear();
  // A worker that was scripted to never answer may have parked its completion meanwhile.
  std::lock_guard lock(mutex_);
  // Locals are destroyed in reverse order, so the lock is released before these completions are,
  // and their destructors may use the service.
  unanswered.swap(unanswered_);
}

}  // namespace tavrin::platform::localauth
