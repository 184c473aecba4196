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

namespace tavrin::shell {
namespace {

// Long tasks never take a worker: with every worker's worth of long tasks (and more) waiting, a
// short task still starts at once.
TEST(Runtime, LongTasksLeaveTheWorkersFree) {
  Runtime runtime(2, 2, 8);
  std::atomic<int> started{0};
  std::promise<void> release;
  auto released = release.get_future().share();
  for (int n = 0; n < 6; ++n) {
    runtime.spawn_long([&started, released](std::stop_token) {
      ++started;
      released.wait();
    });
  }
  while (started < 6) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::promise<void> ran;
  runtime.spawn([&](std::stop_token) { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(2)), std::future_status::ready);
  release.set_value();
}

// The long lane grows while every thread is busy and stops growing at its limit; beyond it, tasks
// wait for a thread instead of being lost.
TEST(Runtime, TheLongLaneGrowsToItsLimitAndQueuesBeyondIt) {
  ThreadPool pool(0, 3, "test-long");
  EXPECT_EQ(pool.threads(), 0u);
  std::atomic<int> running{0}, done{0};
  std::promise<void> release;
  auto released = release.get_future().share();
  for (int n = 0; n < 5; ++n) {
    pool.post([&, released] {
      ++running;
      released.wait();
      ++done;
    });
  }
  while (running < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(running.load(), 3);
  EXPECT_EQ(pool.threads(), 3u);
  release.set_value();
  while (done < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(pool.threads(), 3u);
}

// Shutting down tells running tasks to stop, drops queued work, and gives up after the grace
// when a task does not end: the caller then ends the process without waiting for it.
TEST(Runtime, ShutdownStopsTasksAndWaitsOnlyForTheGrace) {
  {
    Runtime runtime(1, 1, 4);
    std::atomic<bool> stopped{false}, queued_ran{false};
    std::latch started(1);
    runtime.spawn_long([&](std::stop_token stop) {
      started.count_down();
      while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      stopped = true;
    });
    runtime.spawn([&](std::stop_token) { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    runtime.spawn([&](std::stop_token) { queued_ran = true; });  // queued behind the only worker
    started.wait();
    EXPECT_TRUE(runtime.shutdown(std::chrono::milliseconds(2000)));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(queued_ran);
  }
  std::atomic<bool> leave{false};
  auto runtime = std::make_unique<Runtime>(1, 1, 1);
  std::latch started(1);
  runtime->spawn_long([&](std::stop_token) {  // ignores the stop request for a while
    started.count_down();
    while (!leave) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  started.wait();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(runtime->shutdown(std::chrono::milliseconds(100)));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  leave = true;  // only so this test can join its threads
  runtime.reset();
}

}  // namespace
}  // namespace tavrin::shell
