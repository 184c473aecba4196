#pragma once
// A recognition task that answers from a thread of its own.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "speech/recognizer.h"

namespace tavrin::platform::speech {

class WorkerTask : public RecognitionTask {
 public:
  void cancel() override {
    cancelled_ = true;
    request_->abandon();
  }

 protected:
  explicit WorkerTask(std::shared_ptr<RecognitionRequest> request) : request_(std::move(request)) {}
  ~WorkerTask() override { stop(); }

  /// Runs `work` on the task's thread; called once, by the subclass's constructor.
  void start(std::function<void()> work) { worker_ = std::thread(std::move(work)); }

  /// Cancels and waits for the thread. A subclass calls it first in its destructor, so the thread
  /// never runs against a half-destroyed task.
  void stop() {
    cancel();
    if (!worker_.joinable()) return;
    // The last owner may be the worker's own handler chain; never join oneself.
    if (worker_.get_id() == std::this_thread::get_id()) worker_.detach();
    else worker_.join();
  }

  bool cancelled() const { return cancelled_; }
  RecognitionRequest& request() { return *request_; }

 private:
  std::shared_ptr<RecognitionRequest> request_;
  std::atomic<bool> cancelled_ = false;
  std::thread worker_;
};

}  // namespace tavrin::platform::speech
