#include "platform/localauth/executor.h"

#include <algorithm>

namespace tavrin::platform::localauth {

Executor::~Executor() {
  std::list<std::jthread> workers;
  std::deque<Queued> dropped;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
    dropped.swap(tasks_);
  }
  for (auto& worker : workers) worker.request_stop();
  ready_.notify_all();
  workers.clear();  // joins
}

void Executor::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(Queued{std::move(task), std::this_thread::get_id()});
  // The poster, when it is a worker, is busy and never takes its own task, so an idle worker (or a
  // new one) is always there for it.
  if (idle_ < tasks_.size() && workers_.size() < kMaxWorkers)
    workers_.emplace_back([this](std::stop_token stop) { work(stop); });
  // Every sleeper looks: the one woken alone might be the poster of the only task queued.
  ready_.notify_all();
}

std::deque<Executor::Queued>::iterator Executor::runnable_by(std::thread::id worker) {
  return std::find_if(tasks_.begin(), tasks_.end(), [&](const Queued& q) { return q.poster != worker; });
}

bool Executor::runs_on_worker() const {
  std::lock_guard lock(mutex_);
  const auto me = std::this_thread::get_id();
  return std::any_of(workers_.begin(), workers_.end(), [&](const std::jthread& w) { return w.get_id() == me; });
}

void Executor::work(std::stop_token stop) {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    ++idle_;
    const bool woke = ready_.wait(lock, stop, [&] { return runnable_by(me) != tasks_.end(); });
    --idle_;
    if (!woke) return;
    auto next = runnable_by(me);
    std::function<void()> task = std::move(next->task);
    tasks_.erase(next);
    lock.unlock();
    task();
    task = nullptr;  // whatever the task held goes before the worker counts as idle again
    lock.lock();
  }
}

}  // namespace tavrin::platform::localauth
