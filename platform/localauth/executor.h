#pragma once
// The platform's shared concurrency executor: where asynchronous operations run and answer.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace tavrin::platform::localauth {

/// A pool of worker threads. A task never runs on the thread that posted it, also when a worker
/// posts it; the pool grows while every worker is busy (a task may itself wait on another), up to
/// a fixed limit.
class Executor {
 public:
  Executor() = default;
  /// Stops the workers; tasks still queued are dropped without running.
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  /// Queues `task` to run on a worker.
  void post(std::function<void()> task);
  /// Whether the calling thread is one of this executor's workers.
  bool runs_on_worker() const;

 private:
  struct Queued {
    std::function<void()> task;
    std::thread::id poster;
  };
  void work(std::stop_token stop);
  /// The first queued task that `worker` may run (one another thread posted), or end().
  std::deque<Queued>::iterator runnable_by(std::thread::id worker);

  static constexpr std::size_t kMaxWorkers = 32;
  mutable std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<Queued> tasks_;
  std::size_t idle_ = 0;
  std::list<std::jthread> workers_;
};

}  // namespace tavrin::platform::localauth
