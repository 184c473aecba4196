#include "shell/async_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>

namespace tavrin::shell {
namespace {

TEST(Runtime, AbortHandleStopsARunningTask) {
  Runtime runtime(2, 2);
  std::latch started(1);
  std::promise<bool> ended;
  auto abort = runtime.spawn([&](std::stop_token stop) {
    started.count_down();
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ended.set_value(true);
  });
  started.wait();
  abort.request_stop();
  EXPECT_TRUE(ended.get_future().get());
}

TEST(Runtime, BlockingPoolAnswersWhileWorkersWait) {
  Runtime runtime(1, 2);
  std::promise<int> answer;
  // The only worker waits on the pool: the pool must not share the worker's thread.
  runtime.spawn([&](std::stop_token) { answer.set_value(runtime.block_on_pool([] { return 41; }) + 1); });
  EXPECT_EQ(answer.get_future().get(), 42);
  EXPECT_THROW(runtime.block_on_pool([]() -> int { throw std::runtime_error("bridge failed"); }), std::runtime_error);
}

}  // namespace
}  // namespace tavrin::shell
