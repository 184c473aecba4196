#pragma once
// The bridge side of a string function: a task does the work while the calling thread waits.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace tavrin::bridge {

/// A function's work: the decoded request in, the reply dictionary out. It reports its own
/// failures inside the reply.
using BridgeWork = std::function<nlohmann::ordered_json(const std::string& request)>;

/// Runs `work` as a task on the general pool and blocks on a semaphore of this call until the
/// task has stored its reply, then answers the reply as compact JSON in a new C string (free
/// it with tavrin_cloudkit_free). A reply that cannot be serialised becomes `fixed_reply`; if
/// the task fails anyway, the reply stays the preset empty dictionary. NULL only when the copy
/// cannot be allocated.
char* reply_from_task(std::string request, BridgeWork work, std::string_view fixed_reply);

}  // namespace tavrin::bridge
