#pragma once
// The speech-recognition stand-in: a recogniser per locale, buffer recognition requests fed by an
// audio engine, and recognition tasks that answer through a result handler on their own thread.
// Real recognition is pocketsphinx with its US English model; TAVRIN_TEST_SPEECH_SCRIPT swaps in
// a scripted recogniser for tests that need exact timing.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::platform::speech {

/// The format of an audio bus: frames per second and interleaved channels.
struct AudioFormat {
  double sample_rate = 0;
  unsigned channels = 0;
};

/// One buffer of interleaved 16-bit samples with its format.
struct AudioBuffer {
  std::vector<std::int16_t> samples;
  AudioFormat format;
};

/// Audio handed to a recogniser while it is captured; `end_audio` says no more will come.
class RecognitionRequest {
 public:
  /// A request that asks for partial results or not, and to stay on the device or not.
  RecognitionRequest(bool partial_results, bool requires_on_device);
  /// Queues a buffer (any thread; ignored once the audio has ended).
  void append(AudioBuffer buffer);
  /// Marks the end of the audio.
  void end_audio();
  /// The next buffer for the recogniser; waits for one, nullopt once the audio ended or the
  /// request was abandoned.
  std::optional<AudioBuffer> next();
  /// Wakes and releases the reader for good.
  void abandon();
  bool partial_results() const { return partial_results_; }
  bool requires_on_device() const { return requires_on_device_; }

 private:
  const bool partial_results_;
  const bool requires_on_device_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<AudioBuffer> buffers_;
  bool ended_ = false;
  bool abandoned_ = false;
};

/// What a recognition produced so far.
struct RecognitionResult {
  std::string formatted_text;
  bool is_final = false;
};

/// Called on the recogniser's own thread with a result, an error flag, or both.
using ResultHandler = std::function<void(std::optional<RecognitionResult> result, bool error)>;

/// A running recognition; cancelling it stops its answers.
class RecognitionTask {
 public:
  virtual ~RecognitionTask() = default;
  /// Stops the recognition; the handler is not called afterwards.
  virtual void cancel() = 0;
};

/// A recogniser for one locale.
class SpeechRecognizer {
 public:
  virtual ~SpeechRecognizer() = default;
  /// Identifiers of every locale a recogniser exists for, written with "_" ("en_US").
  static std::vector<std::string> supported_locales();
  /// The recogniser for `locale` ("en-US" or "en_US"), or null when there is none.
  static std::shared_ptr<SpeechRecognizer> create(const std::string& locale);
  /// True when the recogniser can work now.
  virtual bool is_available() const = 0;
  /// True when it recognises without leaving the device.
  virtual bool supports_on_device_recognition() const = 0;
  /// Starts recognising the request's audio; the handler gets every result and the final one.
  virtual std::shared_ptr<RecognitionTask> recognition_task(std::shared_ptr<RecognitionRequest> request,
                                                             ResultHandler handler) = 0;
};

/// Captures the default audio input (or the WAV file set for tests) and hands it to a tap.
class AudioEngine {
 public:
  virtual ~AudioEngine() = default;
  /// A new engine over the configured input.
  static std::unique_ptr<AudioEngine> create();
  /// The output format of bus 0 of the input; a rate of 0 when there is no input.
  virtual AudioFormat input_format() = 0;
  /// Installs the one tap of bus 0; it is called on the audio thread with buffers of about
  /// `buffer_size` frames.
  virtual void install_tap(std::size_t buffer_size, std::function<void(const AudioBuffer&)> tap) = 0;
  /// Removes the tap of bus 0.
  virtual void remove_tap() = 0;
  /// Prepares and starts capturing; false when the input cannot be started.
  virtual bool start() = 0;
  /// Stops capturing; no tap call happens after it returns.
  virtual void stop() = 0;
};

/// Whether speech recognition is authorised (the stand-in's setting).
bool speech_recognition_authorized();

/// Asks for speech-recognition authorisation; the answer arrives on the main queue.
void request_speech_authorization(std::function<void(bool authorized)> answer);

/// Asks for microphone access; the answer arrives on the main queue.
void request_microphone_access(std::function<void(bool granted)> answer);

/// Opens the privacy settings at `anchor`; false when they cannot be opened.
bool open_privacy_settings(const std::string& anchor);

}  // namespace tavrin::platform::speech
