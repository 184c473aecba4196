#include "main_thread.h"

#include <glib.h>

#include <atomic>
#include <memory>
#include <thread>

namespace tavrin::shell {
namespace {

std::atomic<std::thread::id> main_id{};

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) {
  std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data));
}

}  // namespace

void mark_main_thread() { main_id = std::this_thread::get_id(); }

bool is_main_thread() { return main_id.load() == std::this_thread::get_id(); }

void post_to_main(std::function<void()> work) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  // Idle sources of one priority run in the order they were added, which keeps channel messages
  // and the call's answer in the order a body produced them.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, owned.release(), destroy_work);
}

}  // namespace tavrin::shell
