#pragma once
// Speech-to-text sessions for the web application: one session at a time, polled for its events.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "speech/main_queue.h"
#include "speech/recognizer.h"

namespace tavrin::bridge {

/// How long a session listens before it is stopped, and how long it then waits for the last result.
inline constexpr std::chrono::milliseconds kListeningLimit{120'000};
inline constexpr std::chrono::milliseconds kStopGrace{10'000};

/// The dictation bridge's state: the owning session, its audio and recognition, and the events
/// waiting for "poll". Used on the main queue only.
class DictationBridge : public std::enable_shared_from_this<DictationBridge> {
 public:
  using Reply = std::function<void(nlohmann::ordered_json)>;

  /// The one instance, created empty on first use.
  static std::shared_ptr<DictationBridge> shared();

  /// Performs one operation and answers its reply through `reply` (at once, or after the
  /// permission prompts for "start").
  void perform(const std::string& operation, const std::string& id, const std::string& locale, bool on_device,
               Reply reply);

  /// Stops capturing audio; the recogniser then delivers its last result.
  void stop();
  /// Ends the session: its last event is "end"; the session stays owned until cancelled.
  void end();
  /// Releases the session and everything it holds.
  void cancel();

 private:
  nlohmann::ordered_json inspect() const;
  nlohmann::ordered_json open_settings() const;
  void start(const std::string& id, const std::string& locale, bool on_device, Reply reply);
  void begin_listening(const std::string& id, const std::string& locale, bool on_device, Reply reply);
  void receive(const std::string& id, std::optional<platform::speech::RecognitionResult> result, bool error);
  void arm_deadline(const std::string& id);
  void drop_recognition();

  std::optional<std::string> session_;
  std::unique_ptr<platform::speech::AudioEngine> engine_;
  std::shared_ptr<platform::speech::RecognitionRequest> request_;
  std::shared_ptr<platform::speech::RecognitionTask> task_;
  nlohmann::ordered_json events_ = nlohmann::ordered_json::array();
  bool ended_ = false;
  bool stopping_ = false;
  std::shared_ptr<platform::speech::Timer> deadline_;
};

/// The body of tavrin_speech_request: parses the request on the calling thread, performs it on the
/// main queue and waits for the reply text (preset "{}"). NULL for a request that is not a JSON
/// object with a string "operation". Never call it on the main queue's thread.
char* speech_request(const std::string& request);

}  // namespace tavrin::bridge
