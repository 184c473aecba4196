/*
 * A request is checked in full before anything leaves for native code: first the calling window,
 * then the fields, then the rules that depend on the operation. One that passes becomes a JSON
 * object, goes through the supplied bridge function, and its reply returns to the caller. Refusals
 * and failed calls both surface as BridgeCallError, told apart only by their text.
 */
#include "speech/speech_request.h"

#include <algorithm>
#include <array>

#include "TavrinCloudKit/tavrin_cloudkit.h"

namespace tavrin::speech_command {
namespace {

constexpr std::size_t kMaxFieldBytes = 64;
constexpr std::array<const char*, 6> kOperations = {"inspect", "settings", "start", "poll", "stop", "cancel"};

// An empty text passes, because all_of holds on an empty range; valid() decides where emptiness is
// allowed.
bool safe_characters(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

bool valid(const std::string& window_label, const SpeechRequest& r) {
  if (window_label != "main") return false;
  if (std::none_of(kOperations.begin(), kOperations.end(), [&](const char* op) { return r.operation == op; })) return false;
  if (r.session_id.size() > kMaxFieldBytes || r.locale.size() > kMaxFieldBytes) return false;
  if (!safe_characters(r.session_id) || !safe_characters(r.locale)) return false;
  if (r.operation != "inspect" && r.operation != "settings" && r.session_id.empty()) return false;
  return r.operation != "start" || !r.locale.empty();
}

}  // namespace

native_bridge::StringFunction speech_bridge() { return {tavrin_speech_request, tavrin_cloudkit_free, "speech_request_failed"}; }

nlohmann::json speech_request(const std::string& window_label, const SpeechRequest& request,
                              const native_bridge::StringFunction& bridge) {
  if (!valid(window_label, request)) throw native_bridge::BridgeCallError("invalid_speech_request");
  // ordered_json writes the keys as listed; plain json would sort them and put "locale" first.
  const nlohmann::ordered_json body = {{"operation", request.operation},
                                       {"sessionId", request.session_id},
                                       {"locale", request.locale},
                                       {"onDevice", request.on_device}};
  try {
    // dump() throws on invalid UTF-8, but valid() has already limited all three strings to ASCII.
    return native_bridge::call_string_function(bridge, body.dump());
  } catch (const native_bridge::BridgeCallError&) {
    // Whatever went wrong on the way (no reply, an unreadable one), the page sees one code.
    throw native_bridge::BridgeCallError("speech_request_failed");
  }
}

}  // namespace tavrin::speech_command
