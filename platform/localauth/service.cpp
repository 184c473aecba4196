#include "platform/localauth/service.h"

#include <condition_variable>
#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/localauth/prompt_dialog.h"

namespace tavrin::platform::localauth {

Context::Context(Service& service) : service_(service) { ++service_.live_contexts_; }

Context::~Context() { --service_.live_contexts_; }

Preflight Context::can_evaluate_policy(std::int64_t policy) const { return service_.preflight(policy); }

void Context::evaluate_policy(std::int64_t policy, std::string reason, Completion done) {
  // The completion keeps this context alive until the answer is in, as the platform's task would.
  Completion keep_alive = [self = shared_from_this(), done = std::move(done)](Answer answer) {
    done(std::move(answer));
  };
  service_.evaluate(Prompt{policy, std::move(reason), localized_cancel_title()}, std::move(keep_alive));
}

void Context::set_localized_cancel_title(std::optional<std::string> title) {
  std::lock_guard lock(mutex_);
  cancel_title_ = std::move(title);
}

std::optional<std::string> Context::localized_cancel_title() const {
  std::lock_guard lock(mutex_);
  return cancel_title_;
}

std::int64_t Context::biometry_type() const {
  std::lock_guard lock(service_.mutex_);
  const Profile& p = service_.profile_;
  if (p.biometry_type) return *p.biometry_type;
  return p.hardware == Hardware::NoSensor ? 0 : 1;
}

int Context::system_major() const {
  std::lock_guard lock(service_.mutex_);
  return service_.profile_.system_major;
}

Service& Service::shared() {
  static Service service(profile_from_environment());
  return service;
}

Service::Service(Profile profile) : profile_(std::move(profile)), presenter_(present_prompt_dialog) {}

Service::~Service() { stop_answers(); }

std::shared_ptr<Context> Service::new_context() {
  {
    std::lock_guard lock(mutex_);
    if (!profile_.contexts_available) return nullptr;
  }
  return std::make_shared<Context>(*this);
}

void Service::configure(Profile profile) {
  stop_answers();
  std::lock_guard lock(mutex_);
  profile_ = std::move(profile);
  prompts_.clear();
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

Preflight Service::preflight(std::int64_t policy) const {
  std::lock_guard lock(mutex_);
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
  if (!profile_.passcode_set) return refuse(codes::passcode_not_set);
  if (policy == policies::device_owner) return {true, std::nullopt};
  if (policy == policies::companion) return refuse(codes::companion_not_available);
  switch (profile_.hardware) {
    case Hardware::NoSensor: return refuse(codes::biometry_not_available);
    case Hardware::NotEnrolled: return refuse(codes::biometry_not_enrolled);
    case Hardware::LockedOut: return refuse(codes::biometry_lockout);
    case Hardware::Ready: return {true, std::nullopt};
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
  prompts_.push_back(prompt);
  log_prompt(prompt);
  if (profile_.evaluations.empty()) {
    Presenter presenter = presenter_;
    lock.unlock();
    presenter(prompt, std::move(done));
    return;
  }
  Outcome outcome = profile_.evaluations.front();
  if (profile_.evaluations.size() > 1) profile_.evaluations.pop_front();
  lock.unlock();
  deliver(outcome, std::move(done));
}

// Answers from a worker thread of its own, after the outcome's delay; a reset stops the wait and
// drops the answer.
void Service::deliver(const Outcome& outcome, Completion done) {
  std::lock_guard lock(mutex_);
  workers_.remove_if([](const Worker& w) { return w.finished->load(); });
  if (outcome.kind == Outcome::Kind::NeverAnswers && outcome.delay.count() == 0) {
    unanswered_.push_back(std::move(done));
    return;
  }
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::jthread thread([outcome, done = std::move(done), finished, this](std::stop_token stop) mutable {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock wait_lock(m);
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

void Service::log_prompt(const Prompt& prompt) const {
#if TAVRIN_TEST_BUILD
  if (profile_.prompt_log.empty()) return;
  nlohmann::json line = {{"policy", prompt.policy},
                         {"reason", prompt.reason},
                         {"cancelTitle", prompt.cancel_title ? nlohmann::json(*prompt.cancel_title) : nullptr}};
  std::ofstream(profile_.prompt_log, std::ios::app) << line.dump(-1, ' ', false,
                                                                 nlohmann::json::error_handler_t::replace)
                                                    << '\n';
#else
  (void)prompt;
#endif
}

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
  unanswered.swap(unanswered_);
}

}  // namespace tavrin::platform::localauth
