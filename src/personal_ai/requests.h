#pragma once
// The shell's one piece of managed state: AI requests that are streaming right now.

#include <mutex>
#include <stop_token>
#include <string>
#include <unordered_map>

namespace tavrin::personal_ai {

/// Running personal AI requests: request id -> stop source of the task that streams it.
/// Created empty at start-up; locked only by the relay's request and cancel commands.
struct Requests {
  std::mutex mutex;
  std::unordered_map<std::string, std::stop_source> tasks;
  /// Set for good when a holder of `mutex` failed part-way through a change of `tasks`; from then
  /// on requests are refused and cancels do nothing.
  bool broken = false;
};

}  // namespace tavrin::personal_ai
