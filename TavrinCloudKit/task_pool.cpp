/*
 * Queues tasks and starts them in order on threads sharing one mutex and condition variable. The
 * pool is created at first use; at exit it finishes the queue before joining its threads.
 */
#include "TavrinCloudKit/task_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrin::bridge {
namespace {

class TaskPool {
 public:
  ~TaskPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
  }

  void submit(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // A woken thread counts as idle until it takes a task, so the queue length is compared: one
    // idle thread and two queued tasks start another.
    if (idle_ < queue_.size()) {
      workers_.emplace_back([this] { work(); });
    } else {
      wake_.notify_one();
    }
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (queue_.empty()) return;  // stopping, and nothing left to do
      auto task = std::move(queue_.front());
      queue_.pop_front();
      // Tasks run unlocked, so they can submit more.
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

TaskPool& pool() {
  static TaskPool instance;
  return instance;
}

}  // namespace

void run_on_general_pool(std::function<void()> task) { pool().submit(std::move(task)); }

}  // namespace tavrin::bridge
