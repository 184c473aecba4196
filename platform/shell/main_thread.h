#pragma once
// Carrying work over to the shell's main thread, where GTK and WebKit must be used.

#include <functional>
#include <future>
#include <type_traits>

namespace tavrin::shell {

/// Marks the calling thread as the shell's main thread (done once by the application).
void mark_main_thread();

/// True on the thread that runs the shell's event loop.
bool is_main_thread();

/// Queues `work` to run on the main thread. Work queued from one thread runs in queue order.
void post_to_main(std::function<void()> work);

/// Runs `work` on the main thread and waits for its result (runs it at once on the main thread).
/// An exception thrown by `work` reaches the caller.
template <class F>
auto run_on_main(F work) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (is_main_thread()) return work();
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
  auto result = task->get_future();
  post_to_main([task] { (*task)(); });
  return result.get();
}

}  // namespace tavrin::shell
