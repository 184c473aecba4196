/*
 * Carries audio from the threads that append to the thread that reads, through one locked queue
 * whose writers wake a reader blocked in next().
 */
#include "speech/recognizer.h"

namespace tavrin::platform::speech {

RecognitionRequest::RecognitionRequest(bool partial_results, bool requires_on_device)
    : partial_results_(partial_results), requires_on_device_(requires_on_device) {}

void RecognitionRequest::append(AudioBuffer buffer) {
  {
    std::lock_guard lock(mutex_);
    if (ended_ || abandoned_) return;
    buffers_.push_back(std::move(buffer));
  }
  changed_.notify_all();
}

void RecognitionRequest::end_audio() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

std::optional<AudioBuffer> RecognitionRequest::next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return abandoned_ || ended_ || !buffers_.empty(); });
  // Ending drains the queue and abandoning does not: with two buffers queued, end_audio() still
  // yields both before nullopt, while abandon() yields nullopt at once.
  if (abandoned_ || buffers_.empty()) return std::nullopt;
  AudioBuffer buffer = std::move(buffers_.front());
  buffers_.pop_front();
  return buffer;
}

void RecognitionRequest::abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    buffers_.clear();
  }
  changed_.notify_all();
}

}  // namespace tavrin::platform::speech
