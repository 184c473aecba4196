#pragma once
// Runs the real shell for a GUI test and ends the process if the page never lets it finish, so a
// hung page fails its test instead of hanging the whole suite.

#include "frame/startup.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace tavrin::frame::testing {

/// `run(assets, options)`, but the process exits with status 3 once `limit` has passed.
inline int run_with_watchdog(context::AssetTable assets, LaunchOptions options, std::chrono::seconds limit) {
  // The start-up's update check stays on this machine: nothing listens on the discard port, so it
  // fails at once instead of asking the internet. A test that routes requests itself keeps its route.
  setenv("TAVRIN_TEST_CONNECT_TO", "::127.0.0.1:9", 0);
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) std::_Exit(3);
  });
  const int status = run(std::move(assets), std::move(options));
  done = true;
  watchdog.join();
  return status;
}

}  // namespace tavrin::frame::testing
