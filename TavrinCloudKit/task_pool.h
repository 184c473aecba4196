#pragma once
// The general task pool: work that runs apart from the thread that asked for it.

#include <functional>

namespace tavrin::bridge {

/// Starts `task` on a pool thread. The pool grows when every thread is busy, so tasks never
/// wait for one another; idle threads are kept for later tasks and joined at exit.
void run_on_general_pool(std::function<void()> task);

}  // namespace tavrin::bridge
