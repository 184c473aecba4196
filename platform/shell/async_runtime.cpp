#include "async_runtime.h"

#include <pthread.h>

namespace tavrin::shell {

ThreadPool::ThreadPool(unsigned threads, const char* name) {
  for (unsigned i = 0; i < threads; ++i) {
    threads_.emplace_back([this](std::stop_token stop) { loop(stop); });
    pthread_setname_np(threads_.back().native_handle(), name);
  }
}

ThreadPool::~ThreadPool() {
  for (auto& thread : threads_) thread.request_stop();
  ready_.notify_all();
  threads_.clear();  // joins
}

void ThreadPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void ThreadPool::loop(std::stop_token stop) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      if (!ready_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : blocking_(blocking_threads, "tavrin-blocking"), workers_(workers, "tavrin-worker") {}

std::stop_source Runtime::spawn(std::function<void(std::stop_token)> task) {
  std::stop_source source;
  workers_.post([task = std::move(task), token = source.get_token()] { task(token); });
  return source;
}

void Runtime::spawn_blocking(std::function<void()> work) { blocking_.post(std::move(work)); }

}  // namespace tavrin::shell
