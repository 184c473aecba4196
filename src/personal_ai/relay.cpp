#include "personal_ai/relay.h"

#include <stdexcept>

#include "personal_ai/destination.h"
#include "personal_ai/stream.h"

namespace tavrin::personal_ai {
namespace {

[[noreturn]] void fail(const char* text) { throw std::runtime_error(text); }

// Checks everything that can be judged before the network; answers the request as it will be sent,
// addressed to the URL exactly as the checker parsed it.
StreamRequest checked_request(std::string_view window, const PersonalRequest& request) {
  if (window != "main") fail("Unsupported window");
  if (request.id.size() > kMaxRequestIdBytes) fail("Unsupported personal request");
  const auto parsed = parse_https_url(request.url);
  if (!parsed || !allowed_destination(*parsed, request.method)) fail("Unsupported personal request");
  if (request.body && request.body->size() > kMaxRequestBodyBytes) fail("Unsupported personal request");
  for (const auto& [name, value] : request.headers) {
    if (!allowed_header(parsed->host, name)) fail("Unsupported personal header");
    // A value with CR, LF or NUL would let the caller write further header lines.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) fail("Unsupported personal header");
  }
  return {parsed->href(), request.method, request.headers, request.body};
}

// Enters `id` with `stop`, or fails when the table is broken or the id is already running.
void register_request(Requests& requests, const std::string& id, const std::stop_source& stop) {
  std::lock_guard lock(requests.mutex);
  if (requests.broken) fail("Request state unavailable");
  if (requests.tasks.contains(id)) fail("Duplicate request");
  try {
    requests.tasks.emplace(id, stop);
  } catch (...) {
    requests.broken = true;
    fail("Request state unavailable");
  }
}

// Removes `id` only while it still belongs to this request: after a cancel the same id may already
// be registered by a newer request, whose entry must stay.
void unregister_request(Requests& requests, const std::string& id, const std::stop_source& stop) {
  std::lock_guard lock(requests.mutex);
  if (requests.broken) return;
  auto found = requests.tasks.find(id);
  if (found != requests.tasks.end() && found->second == stop) requests.tasks.erase(found);
}

}  // namespace

nlohmann::json personal_ai_request(std::string_view window, const PersonalRequest& personal,
                                   const ChannelSender& channel, Requests& requests, std::stop_token quitting) {
  const StreamRequest request = checked_request(window, personal);
  const std::string& id = personal.id;

  std::stop_source stop;
  register_request(requests, id, stop);
  struct Registration {
    Requests& requests;
    const std::string& id;
    const std::stop_source& stop;
    ~Registration() { unregister_request(requests, id, stop); }
  } registration{requests, id, stop};
  const std::stop_callback on_quit(quitting, [&stop] { stop.request_stop(); });

  try {
    channel(Event{.ready = true}.to_json());
  } catch (...) {
    stop.request_stop();  // the channel is gone: nobody would read the answer
  }
  // The stream runs on this task: the command waits for it anyway, and a cancel reaches it
  // through the stop source registered above.
  if (stop.stop_requested() || !run_stream(request, stop.get_token(), channel)) fail("Personal AI request failed");
  return nullptr;
}

nlohmann::json personal_ai_cancel(std::string_view window, const std::string& id, Requests& requests) {
  if (window != "main") return nullptr;
  std::optional<std::stop_source> stop;
  {
    std::lock_guard lock(requests.mutex);
    if (requests.broken) return nullptr;
    auto found = requests.tasks.find(id);
    if (found == requests.tasks.end()) return nullptr;
    stop = std::move(found->second);
    requests.tasks.erase(found);
  }
  stop->request_stop();
  return nullptr;
}

}  // namespace tavrin::personal_ai
