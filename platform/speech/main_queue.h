#pragma once
// The speech services' main queue: the thread that runs the program's default GLib main context,
// where the recogniser's callers keep their state.

#include <chrono>
#include <functional>
#include <memory>

namespace tavrin::platform::speech {

/// Queues `work` to run on the main queue; work queued from one thread runs in queue order.
void post_to_main(std::function<void()> work);

/// A timer armed with `after`; cancelling it (or dropping the last handle) keeps its work from running.
class Timer {
 public:
  virtual ~Timer() = default;
  /// Stops the timer; its work will not run. Safe to call more than once, on the main queue only.
  virtual void cancel() = 0;
};

/// Runs `work` on the main queue once `delay` has passed, scaled by the test time setting
/// (TAVRIN_TEST_SPEECH_TIME_SCALE) so that tests of long limits finish quickly.
std::shared_ptr<Timer> after(std::chrono::milliseconds delay, std::function<void()> work);

}  // namespace tavrin::platform::speech
