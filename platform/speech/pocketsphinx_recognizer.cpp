// Real recognition of US English with pocketsphinx: audio arrives from the request, partial
// hypotheses are answered as they change, and the end of the audio gives the final result.
#include <pocketsphinx.h>

#include <filesystem>

#include "speech/speech_script.h"
#include "speech/worker_task.h"

namespace tavrin::platform::speech {
namespace {

constexpr const char* kModelDir = "/usr/share/pocketsphinx/model/en-us";
constexpr double kDecoderRate = 16000;

// One decoder for the program: loading the model takes a while, and one session runs at a time.
ps_decoder_t* shared_decoder() {
  // Loaded by the first call and kept for the life of the program. A failed load is kept as well:
  // later calls get the same nullptr and do not try again.
  static ps_decoder_t* decoder = [] {
    const std::string dir = kModelDir;
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (dir + "/en-us").c_str(), "-lm",
                                   (dir + "/en-us.lm.bin").c_str(), "-dict", (dir + "/cmudict-en-us.dict").c_str(),
                                   "-logfn", "/dev/null", nullptr);
    return config == nullptr ? nullptr : ps_init(config);
  }();
  return decoder;
}
// Held for the whole of a task's run(), so a second session waits here until the first has ended
// its utterance.
std::mutex decoder_mutex;

// Mixes down to one channel and resamples linearly to the decoder's rate.
std::vector<std::int16_t> to_decoder_format(const AudioBuffer& buffer) {
  const unsigned channels = std::max(1u, buffer.format.channels);
  const std::size_t frames = buffer.samples.size() / channels;
  std::vector<double> mono(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    double sum = 0;
    for (unsigned c = 0; c < channels; ++c) sum += buffer.samples[f * channels + c];
    // The average, unlike the sum, stays within the 16-bit range.
    mono[f] = sum / channels;
  }
  // Returning on zero frames also keeps the unsigned `frames - 1` below from wrapping.
  if (buffer.format.sample_rate == kDecoderRate || frames == 0) return {mono.begin(), mono.end()};
  const double step = buffer.format.sample_rate / kDecoderRate;
  std::vector<std::int16_t> out;
  // Stopping before the last frame keeps `mono[i + 1]` in range. At 48000 Hz the step is 3, so 10
  // frames give outputs at 0, 3 and 6; at 44100 Hz the second output lies at 2.75625, mixing
  // frames 2 and 3.
  for (double at = 0; at < static_cast<double>(frames - 1); at += step) {
    const auto i = static_cast<std::size_t>(at);
    const double frac = at - static_cast<double>(i);
    out.push_back(static_cast<std::int16_t>(mono[i] * (1 - frac) + mono[i + 1] * frac));
  }
  return out;
}

class PocketsphinxTask final : public WorkerTask {
 public:
  PocketsphinxTask(std::shared_ptr<RecognitionRequest> request, ResultHandler handler) : WorkerTask(std::move(request)) {
    start([this, handler = std::move(handler)] { run(handler); });
  }
  // The worker executes this class's run(), so it is stopped here, while the derived object still
  // exists, and not left to the base destructor.
  ~PocketsphinxTask() override { stop(); }

 private:
  void run(const ResultHandler& handler) {
    std::lock_guard lock(decoder_mutex);
    ps_decoder_t* decoder = shared_decoder();
    if (decoder == nullptr || ps_start_utt(decoder) < 0) {
      // An empty result with `true` reports failure; partial and final results pass `false`.
      if (!cancelled()) handler(std::nullopt, true);
      return;
    }
    std::string last;
    while (auto buffer = request().next()) {
      const auto samples = to_decoder_format(*buffer);
      ps_process_raw(decoder, samples.data(), samples.size(), FALSE, FALSE);
      const char* hyp = ps_get_hyp(decoder, nullptr);
      const std::string text = hyp == nullptr ? "" : hyp;
      // A hypothesis is sent when it differs from the last one sent: "go", "go", "go home" gives
      // two calls.
      if (request().partial_results() && !text.empty() && text != last && !cancelled()) {
        last = text;
        handler(RecognitionResult{text, false}, false);
      }
    }
    // Done even after a cancel, because the decoder is shared and the next session's ps_start_utt
    // needs this utterance closed.
    ps_end_utt(decoder);
    if (cancelled()) return;
    const char* hyp = ps_get_hyp(decoder, nullptr);
    // Sent even when nothing was recognised, as a final result with empty text.
    handler(RecognitionResult{hyp == nullptr ? "" : hyp, true}, false);
  }
};

class PocketsphinxRecognizer final : public SpeechRecognizer {
 public:
  bool is_available() const override { return pocketsphinx_model_installed(); }
  bool supports_on_device_recognition() const override { return true; }
  std::shared_ptr<RecognitionTask> recognition_task(std::shared_ptr<RecognitionRequest> request,
                                                     ResultHandler handler) override {
    return std::make_shared<PocketsphinxTask>(std::move(request), std::move(handler));
  }
};

}  // namespace

bool pocketsphinx_model_installed() {
  // The error_code overload keeps exists() from throwing on a file system error, which then counts
  // as not installed.
  std::error_code ignored;
  return std::filesystem::exists(std::string(kModelDir) + "/en-us/mdef", ignored);
}

std::shared_ptr<SpeechRecognizer> pocketsphinx_recognizer() { return std::make_shared<PocketsphinxRecognizer>(); }

}  // namespace tavrin::platform::speech
