/*
 * Runs speech recognition sessions for callers that send JSON requests and poll for events. A
 * request blocks its own thread while the work happens on the main queue, where the unlocked
 * session state lives. Starting passes two permission prompts before microphone audio is wired to
 * the recogniser; results then wait in events_ until a poll takes them. Recognition and timer
 * callbacks carry the id of their session and are ignored once session_ differs. An ended session
 * keeps its claim until it is cancelled.
 */
#include "TavrinCloudKit/dictation_bridge.h"

#include <algorithm>
#include <cstring>
#include <semaphore>

namespace tavrin::bridge {

namespace speech = platform::speech;
using nlohmann::ordered_json;

namespace {

ordered_json error_event(const char* code) { return {{"type", "error"}, {"code", code}}; }

ordered_json start_error(const char* code) { return {{"error", code}}; }

}  // namespace

std::shared_ptr<DictationBridge> DictationBridge::shared() {
  static const auto instance = std::make_shared<DictationBridge>();
  return instance;
}

void DictationBridge::perform(const std::string& operation, const std::string& id, const std::string& locale,
                              bool on_device, Reply reply) {
  if (operation == "inspect") return reply(inspect());
  if (operation == "settings") return reply(open_settings());
  if (operation == "start") return start(id, locale, on_device, std::move(reply));
  if (operation == "poll") {
    // A caller that does not own the session gets a closed stream, so it learns that its session
    // is over instead of polling an empty queue.
    if (session_ != id) return reply(ordered_json::array({error_event("cancelled"), {{"type", "end"}}}));
    auto events = std::move(events_);
    // Each event is delivered once. The moved-from JSON value is null, so without a fresh array
    // the next idle poll would answer null instead of [].
    events_ = ordered_json::array();
    return reply(events);
  }
  if (operation == "stop" && session_ == id) stop();
  if (operation == "cancel" && session_ == id) cancel();
  // Also reached when the id did not match or the operation is unknown, so the waiting caller is
  // released in those cases too.
  reply(ordered_json::object());
}

ordered_json DictationBridge::inspect() const {
  std::vector<std::string> locales = speech::SpeechRecognizer::supported_locales();
  // The platform form en_US becomes en-US; this form goes into the reply and is also what create
  // receives below.
  for (auto& locale : locales) std::replace(locale.begin(), locale.end(), '_', '-');
  std::sort(locales.begin(), locales.end());
  bool available = false;
  ordered_json on_device = ordered_json::array();
  for (const auto& locale : locales) {
    const auto recognizer = speech::SpeechRecognizer::create(locale);
    if (!recognizer) continue;
    // One available recogniser is enough. A locale that yields no recogniser stays in "locales"
    // but counts for nothing else.
    available = available || recognizer->is_available();
    if (recognizer->supports_on_device_recognition()) on_device.push_back(locale);
  }
  return {{"available", available}, {"locales", locales}, {"onDeviceLocales", on_device}};
}

ordered_json DictationBridge::open_settings() const {
  // start asks for speech permission first, so its pane is shown until that is granted; after that
  // the microphone is the permission left to change.
  const char* anchor = speech::speech_recognition_authorized() ? "Privacy_Microphone" : "Privacy_SpeechRecognition";
  return {{"opened", speech::open_privacy_settings(anchor)}};
}

void DictationBridge::start(const std::string& id, const std::string& locale, bool on_device, Reply reply) {
  // An ended session still counts as busy: end() keeps the id so that the last events can be
  // polled, and only cancel() clears it.
  if (session_) return reply(start_error("busy"));
  // Claimed before the prompts open, so a second start is refused while the user is still
  // deciding.
  session_ = id;
  auto self = shared_from_this();
  speech::request_speech_authorization([self, id, locale, on_device, reply](bool authorized) {
    if (!authorized) {
      self->cancel();
      return reply(start_error("permission-denied"));
    }
    speech::request_microphone_access([self, id, locale, on_device, reply](bool granted) {
      if (!granted) {
        self->cancel();
        return reply(start_error("permission-denied"));
      }
      // Cancelled (and perhaps started anew) while the prompts were open: leave it all alone.
      if (self->session_ != id) return reply(start_error("cancelled"));
      try {
        self->begin_listening(id, locale, on_device, reply);
      } catch (const std::exception&) {
        // Runs on the main loop, where nothing may escape: a recogniser that broke is unavailable.
        self->cancel();
        reply(start_error("unavailable"));
      }
    });
  });
}

void DictationBridge::begin_listening(const std::string& id, const std::string& locale, bool on_device, Reply reply) {
  const auto recognizer = speech::SpeechRecognizer::create(locale);
  if (!recognizer) {
    cancel();
    return reply(start_error("unsupported-locale"));
  }
  if (!recognizer->is_available()) {
    cancel();
    return reply(start_error("unavailable"));
  }
  if (on_device && !recognizer->supports_on_device_recognition()) {
    cancel();
    return reply(start_error("on-device-unavailable"));
  }
  auto engine = speech::AudioEngine::create();
  auto request = std::make_shared<speech::RecognitionRequest>(true, on_device);
  engine_.reset();
  request_ = request;
  // The last cancel() left ended_ set, and receive() and stop() return early on it, so the flags
  // are cleared before the new task can deliver anything.
  ended_ = false;
  stopping_ = false;
  events_ = ordered_json::array();

  // The handler runs on the recogniser's thread: it copies what it needs and moves to the main queue.
  std::weak_ptr<DictationBridge> weak = weak_from_this();
  // The bridge holds the task, so the handler holds the bridge only weakly and forms no ownership
  // cycle. A result may still be queued when the session is cancelled; receive() drops it by id.
  task_ = recognizer->recognition_task(request, [weak, id](std::optional<speech::RecognitionResult> result, bool error) {
    speech::post_to_main([weak, id, result = std::move(result), error] {
      if (auto bridge = weak.lock()) bridge->receive(id, result, error);
    });
  });

  const auto format = engine->input_format();
  // Written as a negated comparison so that a NaN rate is refused along with zero and negative
  // ones.
  if (!(format.sample_rate > 0) || format.channels == 0) {
    cancel();
    return reply(start_error("audio"));
  }
  engine_ = std::move(engine);
  // The tap captures the request and not the bridge, so it touches no main-queue state, whichever
  // thread delivers the buffers.
  engine_->install_tap(1024, [request](const speech::AudioBuffer& buffer) { request->append(buffer); });
  if (!engine_->start()) {
    cancel();
    return reply(start_error("audio"));
  }
  arm_deadline(id);
  reply(ordered_json::object());
}

void DictationBridge::receive(const std::string& id, std::optional<speech::RecognitionResult> result, bool error) {
  if (session_ != id || ended_) return;
  if (result) {
    // Queued partial results are replaced by the newer one, never accumulated.
    auto& events = events_;
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const ordered_json& e) { return e["type"] == "result" && e["final"] == false; }),
                 events.end());
    events.push_back({{"type", "result"}, {"text", result->formatted_text}, {"final", result->is_final}});
  }
  // A final result outranks an error in the same callback: the session ends normally, without a
  // "recognition-failed" event.
  if (result && result->is_final) {
    end();
  } else if (error) {
    events_.push_back(error_event("recognition-failed"));
    end();
  }
}

void DictationBridge::arm_deadline(const std::string& id) {
  if (deadline_) deadline_->cancel();
  std::weak_ptr<DictationBridge> weak = weak_from_this();
  // Without a final result or an error, capture stops at 120 s and the session gets "timeout" and
  // "end" at about 130 s. A caller's own stop leaves this timer running, so a recogniser that
  // never finishes is still cut off.
  deadline_ = speech::after(kListeningLimit, [weak, id] {
    auto bridge = weak.lock();
    if (!bridge || bridge->session_ != id || bridge->ended_) return;
    bridge->stop();
    // The grace timer takes the deadline's place, so end() and cancel() stop it too.
    bridge->deadline_ = speech::after(kStopGrace, [weak, id] {
      auto bridge = weak.lock();
      if (!bridge || bridge->session_ != id || bridge->ended_) return;
      bridge->events_.push_back(error_event("timeout"));
      bridge->end();
    });
  });
}

void DictationBridge::stop() {
  // The deadline, end() and cancel() all call this, often after an earlier stop, so repeating it
  // must do nothing.
  if (ended_ || stopping_) return;
  stopping_ = true;
  if (engine_) {
    engine_->stop();
    engine_->remove_tap();
    engine_.reset();
  }
  // Comes after the tap is removed, so no buffer follows the end of the audio. The task is kept,
  // because the last result is still to come.
  if (request_) request_->end_audio();
}

void DictationBridge::drop_recognition() {
  if (deadline_) deadline_->cancel();
  deadline_.reset();
  if (task_) task_->cancel();
  task_.reset();
  request_.reset();
}

void DictationBridge::end() {
  // Must run before ended_ is set: stop() returns early on that flag and would leave the engine
  // running. cancel() keeps the same order.
  stop();
  ended_ = true;
  events_.push_back({{"type", "end"}});
  drop_recognition();
}

void DictationBridge::cancel() {
  stop();
  session_.reset();
  ended_ = true;
  drop_recognition();
  // Unread events are dropped; a later poll with the old id gets the "cancelled" and "end" pair
  // from perform().
  events_ = ordered_json::array();
}

char* speech_request(const std::string& text) {
  // With exceptions off, malformed text gives a discarded value, which is not an object and so is
  // answered with null below.
  const auto request = ordered_json::parse(text, nullptr, false);
  if (!request.is_object() || !request.contains("operation") || !request["operation"].is_string()) return nullptr;
  auto string_field = [&](const char* key) {
    return request.contains(key) && request[key].is_string() ? request[key].get<std::string>() : std::string();
  };
  const std::string operation = request["operation"].get<std::string>();
  const std::string id = string_field("sessionId");
  const std::string locale = string_field("locale");
  const bool on_device = request.contains("onDevice") && request["onDevice"].is_boolean() && request["onDevice"].get<bool>();

  struct Call {
    std::counting_semaphore<> done{0};
    std::string reply = "{}";
  };
  // Shared because the reply may come long after this lambda returns, once the prompts are
  // answered; the semaphore must live until its last user is done.
  auto call = std::make_shared<Call>();
  speech::post_to_main([call, operation, id, locale, on_device] {
    try {
      DictationBridge::shared()->perform(operation, id, locale, on_device, [call](ordered_json reply) {
        try {
          call->reply = reply.dump();
        } catch (const nlohmann::json::exception&) {
          // The preset "{}" stays.
        }
        call->done.release();
      });
    } catch (...) {
      // Without this release, a throw inside perform would leave the calling thread blocked for
      // good.
      call->done.release();
    }
  });
  call->done.acquire();
  return strdup(call->reply.c_str());
}

}  // namespace tavrin::bridge
