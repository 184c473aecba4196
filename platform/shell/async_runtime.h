#pragma once
// The shell's async run time: worker threads for short tasks (assets, quick commands), a lane of its
// own for long-running tasks (network streams and fetches), and a pool for blocking waits.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace tavrin::shell {

/// Threads that run queued jobs in queue order. It starts with `min_threads` and adds a thread
/// whenever a job arrives while every thread is busy, up to `max_threads`; beyond that jobs queue.
class ThreadPool {
 public:
  /// Starts `min_threads` threads named `name` (for debuggers); `max_threads` >= `min_threads`.
  ThreadPool(unsigned min_threads, unsigned max_threads, const char* name);
  /// Drops queued jobs, lets running jobs finish and joins every thread.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  /// Queues one job; after close() the job is dropped.
  void post(std::function<void()> job);
  /// Takes no more jobs and drops the queued ones; waits until `deadline` for running jobs to end.
  /// True when none runs any more.
  bool close(std::chrono::steady_clock::time_point deadline);
  /// Number of threads started so far.
  unsigned threads() const;

 private:
  void start_thread();
  void loop(std::stop_token stop);

  const unsigned max_threads_;
  const char* name_;
  mutable std::mutex mutex_;
  std::condition_variable_any ready_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::jthread> threads_;
  unsigned waiting_ = 0;  // threads waiting for a job
  unsigned running_ = 0;  // jobs running now
  bool closed_ = false;
};

/// Tasks on threads of the run time, each abortable through the stop source it was given, plus the
/// blocking-task pool for work that waits on a platform service.
class Runtime {
 public:
  /// `workers` threads for short tasks, `blocking_threads` for blocking waits, and a long-running
  /// lane that grows on demand up to `long_threads`.
  Runtime(unsigned workers, unsigned blocking_threads, unsigned long_threads = 64);
  /// Shuts down with no grace: queued work is dropped, running work is told to stop and joined.
  ~Runtime();

  /// Starts `task` on a worker thread. The returned stop source is the task's abort handle; the
  /// task sees the request through its stop token and decides how to end. Workers serve assets
  /// and short commands: a task here must not wait on the network or on a person.
  std::stop_source spawn(std::function<void(std::stop_token)> task);

  /// Starts a long-running `task` (an AI stream, a fetch, the update check) on the long-running
  /// lane, so it never takes a thread that assets and short commands need.
  std::stop_source spawn_long(std::function<void(std::stop_token)> task);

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

  /// Tells every running task to stop, drops queued work and waits at most `grace` for running
  /// work to end. True when nothing runs any more; false leaves threads that the process must
  /// end without joining (their work holds no data that needs saving).
  bool shutdown(std::chrono::milliseconds grace);

 private:
  std::stop_source start(ThreadPool& pool, std::function<void(std::stop_token)> task);

  std::mutex live_mutex_;
  std::unordered_map<std::uint64_t, std::stop_source> live_;  // tasks that have not ended
  std::uint64_t next_task_ = 0;
  ThreadPool blocking_;
  ThreadPool long_running_;
  ThreadPool workers_;  // destroyed first: its tasks may still wait on the blocking pool
};

}  // namespace tavrin::shell
