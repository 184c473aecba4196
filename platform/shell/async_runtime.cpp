/*
 * Runs queued jobs on named threads and layers stoppable tasks on top of them. A task is recorded
 * in live_ with its stop source, posted to a pool, and erased once it returns, so shutdown can
 * reach those that have not ended. In a pool, one mutex guards the queue and the counters; ready_
 * wakes threads for jobs, and idle_ wakes close when a job ends.
 */
#include "async_runtime.h"

#include <pthread.h>

namespace tavrin::shell {

ThreadPool::ThreadPool(unsigned min_threads, unsigned max_threads, const char* name)
    : max_threads_(max_threads < min_threads ? min_threads : max_threads), name_(name) {
  std::lock_guard lock(mutex_);
  for (unsigned i = 0; i < min_threads; ++i) start_thread();
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    jobs_.clear();
  }
  // All threads are asked to stop before the first join, so they wind down together. With closed_
  // set, post can no longer change threads_.
  for (auto& thread : threads_) thread.request_stop();
  ready_.notify_all();
  threads_.clear();  // joins
}

// Called with mutex_ held.
void ThreadPool::start_thread() {
  threads_.emplace_back([this](std::stop_token stop) { loop(stop); });
  // Linux allows 15 characters here, and "tavrin-blocking" uses all of them; a longer name would
  // not be set.
  pthread_setname_np(threads_.back().native_handle(), name_);
}

void ThreadPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    jobs_.push_back(std::move(job));
    // Every thread is busy: a new one takes the job instead of letting it wait behind them.
    if (waiting_ < jobs_.size() && threads_.size() < max_threads_) start_thread();
  }
  // A thread just started may miss this signal, but its wait checks the queue before sleeping.
  ready_.notify_one();
}

bool ThreadPool::close(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  closed_ = true;
  jobs_.clear();
  return idle_.wait_until(lock, deadline, [this] { return running_ == 0; });
}

unsigned ThreadPool::threads() const {
  std::lock_guard lock(mutex_);
  return unsigned(threads_.size());
}

void ThreadPool::loop(std::stop_token stop) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ++waiting_;
      const bool got = ready_.wait(lock, stop, [this] { return !jobs_.empty(); });
      --waiting_;
      if (!got) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Counted under the same lock as the pop, so close never sees a job that is neither queued
      // nor running.
      ++running_;
    }
    // A job must not throw: an exception leaving the thread function ends the process.
    job();
    job = nullptr;  // whatever the job held goes before it counts as ended
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    idle_.notify_all();
  }
}

Runtime::Runtime(unsigned workers, unsigned blocking_threads, unsigned long_threads)
    : blocking_(blocking_threads, blocking_threads, "tavrin-blocking"),
      long_running_(0, long_threads, "tavrin-long"),
      workers_(workers, workers, "tavrin-worker") {}

Runtime::~Runtime() { shutdown(std::chrono::milliseconds(0)); }

std::stop_source Runtime::start(ThreadPool& pool, std::function<void(std::stop_token)> task) {
  std::stop_source source;
  std::uint64_t id = 0;
  {
    // Recorded before posting, since a quick task could otherwise finish and erase its id before
    // it was added.
    std::lock_guard lock(live_mutex_);
    id = next_task_++;
    live_.emplace(id, source);
  }
  pool.post([this, id, task = std::move(task), token = source.get_token()] {
    task(token);
    std::lock_guard lock(live_mutex_);
    live_.erase(id);
  });
  return source;
}

std::stop_source Runtime::spawn(std::function<void(std::stop_token)> task) { return start(workers_, std::move(task)); }

std::stop_source Runtime::spawn_long(std::function<void(std::stop_token)> task) {
  return start(long_running_, std::move(task));
}

void Runtime::spawn_blocking(std::function<void()> work) { blocking_.post(std::move(work)); }

bool Runtime::shutdown(std::chrono::milliseconds grace) {
  {
    std::lock_guard lock(live_mutex_);
    // Stop callbacks run inside this call with live_mutex_ held, so they must not start another
    // task.
    for (auto& [id, source] : live_) source.request_stop();
  }
  // One deadline covers all pools: of 500 ms, workers that take 400 leave 100 for the rest.
  const auto deadline = std::chrono::steady_clock::now() + grace;
  // Each pool is closed even when an earlier one missed the deadline, so none takes new work.
  const bool workers = workers_.close(deadline);
  const bool long_running = long_running_.close(deadline);
  const bool blocking = blocking_.close(deadline);
  return workers && long_running && blocking;
}

}  // namespace tavrin::shell
