#include "TavrinCloudKit/bridge_call.h"

#include <cstring>
#include <memory>
#include <semaphore>

#include "TavrinCloudKit/task_pool.h"

namespace tavrin::bridge {

char* reply_from_task(std::string request, BridgeWork work, std::string_view fixed_reply) {
  // One semaphore and one box per call: calls in flight share nothing. The task writes the box
  // once, before it signals; this thread reads it only after the wait returns.
  struct Call {
    std::counting_semaphore<> done{0};
    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
  };
  auto call = std::make_shared<Call>();
  run_on_general_pool([call, request = std::move(request), work = std::move(work)] {
    try {
      call->reply = work(request);
    } catch (...) {
      // The work reports its own failures; this only keeps the promise to signal.
    }
    call->done.release();
  });
  call->done.acquire();

  std::string text;
  try {
    text = call->reply.dump();
  } catch (const nlohmann::json::exception&) {
    text = fixed_reply;
  }
  return strdup(text.c_str());
}

}  // namespace tavrin::bridge
