#include "platform/localauth/executor.h"

#include <algorithm>

namespace tavrin::platform::localauth {

Executor::~Executor() {
  std::list<std::jthread> workers;
  std::deque<std::function<void()>> dropped;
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
  tasks_.push_back(std::move(task));
  if (idle_ < tasks_.size() && workers_.size() < kMaxWorkers)
    workers_.emplace_back([this](std::stop_token stop) { work(stop); });
  ready_.notify_one();
}

bool Executor::runs_on_worker() const {
  std::lock_guard lock(mutex_);
  const auto me = std::this_thread::get_id();
  return std::any_of(workers_.begin(), workers_.end(), [&](const std::jthread& w) { return w.get_id() == me; });
}

void Executor::work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    ++idle_;
    const bool woke = ready_.wait(lock, stop, [this] { return !tasks_.empty(); });
    --idle_;
    if (!woke) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // whatever the task held goes before the worker counts as idle again
    lock.lock();
  }
}

}  // namespace tavrin::platform::localauth
