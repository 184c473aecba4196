// The platform's executor: a task never runs on the thread that posted it, also when a worker of
// the pool posts it, and every task runs while the pool is busy.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/localauth/executor.h"

namespace tavrin::platform::localauth {
namespace {

using namespace std::chrono_literals;

struct Threads {
  std::thread::id outer;
  std::thread::id inner;
};

TEST(Executor, ATaskPostedByAWorkerRunsOnAnotherThread) {
  // A fresh pool each round: its one worker would otherwise be the first to be free for the task it
  // has just posted.
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    Executor executor;
    std::promise<Threads> done;
    executor.post([&] {
      const auto outer = std::this_thread::get_id();
      executor.post([&, outer] { done.set_value(Threads{outer, std::this_thread::get_id()}); });
    });
    auto answer = done.get_future();
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    const Threads threads = answer.get();
    EXPECT_NE(threads.inner, threads.outer);
    EXPECT_NE(threads.inner, std::this_thread::get_id());
  }
}

TEST(Executor, TasksThatWaitOnEachOtherAllRun) {
  // Each task waits for the next one, posted by itself: the pool must grow past its busy workers.
  Executor executor;
  constexpr int kDepth = 8;
  std::vector<std::promise<void>> finished(kDepth);
  std::function<void(int)> chain = [&](int level) {
    if (level + 1 < kDepth) {
      executor.post([&, level] { chain(level + 1); });
      finished[level + 1].get_future().wait();
    }
    finished[level].set_value();
  };
  auto first = finished[0].get_future();
  executor.post([&] { chain(0); });
  EXPECT_EQ(first.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace tavrin::platform::localauth
