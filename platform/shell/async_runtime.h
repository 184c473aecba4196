#pragma once
// The shell's async run time: worker threads for tasks, a separate pool for blocking waits.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <vector>

namespace tavrin::shell {

/// A fixed set of threads that run queued jobs in queue order; stopping drains nothing.
class ThreadPool {
 public:
  /// Starts `threads` threads named `name` (for debuggers).
  ThreadPool(unsigned threads, const char* name);
  /// Stops taking jobs, lets running jobs finish and joins every thread.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  /// Queues one job.
  void post(std::function<void()> job);

 private:
  void loop(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::jthread> threads_;
};

/// Tasks on worker threads, each abortable through the stop source it was given, plus the
/// blocking-task pool for work that waits on a platform service.
class Runtime {
 public:
  Runtime(unsigned workers, unsigned blocking_threads);

  /// Starts `task` on a worker thread. The returned stop source is the task's abort handle; the
  /// task sees the request through its stop token and decides how to end.
  std::stop_source spawn(std::function<void(std::stop_token)> task);

  /// Runs `work` on the blocking-task pool.
  void spawn_blocking(std::function<void()> work);

  /// Runs `work` on the blocking-task pool and waits for its result (exceptions propagate).
  template <class F>
  auto block_on_pool(F work) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
    auto result = task->get_future();
    spawn_blocking([task] { (*task)(); });
    return result.get();
  }

 private:
  ThreadPool blocking_;
  ThreadPool workers_;  // destroyed first: its tasks may still wait on the blocking pool
};

}  // namespace tavrin::shell
