// The audio input: the default capture device through sphinxad, a WAV file for tests, or silence
// in the scripted recogniser's format. A capture thread hands buffers to the tap in real time.
#include <ad.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

#include "speech/recognizer.h"
#include "speech/speech_script.h"
#include "speech/speech_settings.h"

namespace tavrin::platform::speech {
namespace {

// Where captured frames come from; `read` fills up to `frames` frames, 0 at the end of input.
class Source {
 public:
  virtual ~Source() = default;
  virtual AudioFormat format() const = 0;
  virtual bool open() = 0;
  // `out` must have room for `frames` times the channel count in samples; the result counts frames
  // and may be smaller than asked for.
  virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
  virtual bool paced() const { return true; }  // wait a buffer's duration between reads
};

class SilenceSource final : public Source {
 public:
  explicit SilenceSource(AudioFormat format, bool fails) : format_(format), fails_(fails) {}
  AudioFormat format() const override { return format_; }
  bool open() override { return !fails_; }
  std::size_t read(std::int16_t* out, std::size_t frames) override {
    std::memset(out, 0, frames * format_.channels * sizeof(std::int16_t));
    return frames;
  }

 private:
  AudioFormat format_;
  bool fails_;
};

// A RIFF/WAVE file of 16-bit PCM; afterwards the input stays silent, as a quiet microphone would.
class WavSource final : public Source {
 public:
  explicit WavSource(const std::string& path) { load(path); }
  AudioFormat format() const override { return format_; }
  bool open() override { return format_.sample_rate > 0; }
  std::size_t read(std::int16_t* out, std::size_t frames) override {
    const std::size_t channels = format_.channels;
    const std::size_t wanted = frames * channels;
    // The inner min keeps the unsigned subtraction from wrapping. With 1500 mono samples and 1024
    // frames a read, the first call copies 1024, the second copies 476 and zeroes 548, and later
    // calls copy none.
    const std::size_t left = samples_.size() - std::min(position_, samples_.size());
    const std::size_t taken = std::min(wanted, left);
    std::memcpy(out, samples_.data() + position_, taken * sizeof(std::int16_t));
    std::memset(out + taken, 0, (wanted - taken) * sizeof(std::int16_t));
    position_ += taken;
    // Reporting a full buffer past the end of the samples keeps the capture loop going, since a
    // count of 0 would end it.
    return frames;
  }

 private:
  // Walks the chunks until the data chunk has been read. A return before that leaves format_ at
  // its default, which is what open() judges the file by.
  void load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char riff[12];
    if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return;
    AudioFormat format;
    bool pcm16 = false;
    char header[8];
    while (in.read(header, 8)) {
      std::uint32_t size;
      std::memcpy(&size, header + 4, 4);
      if (std::memcmp(header, "fmt ", 4) == 0) {
        std::vector<char> fmt(size);
        if (size < 16 || !in.read(fmt.data(), size)) return;
        std::uint16_t tag, channels, bits;
        std::uint32_t rate;
        std::memcpy(&tag, fmt.data(), 2);
        std::memcpy(&channels, fmt.data() + 2, 2);
        std::memcpy(&rate, fmt.data() + 4, 4);
        std::memcpy(&bits, fmt.data() + 14, 2);
        pcm16 = tag == 1 && bits == 16 && channels > 0;
        format = {static_cast<double>(rate), channels};
      } else if (std::memcmp(header, "data", 4) == 0) {
        // The samples make sense only after a fmt chunk has confirmed 16-bit PCM, so a data chunk
        // that comes before it is refused too.
        if (!pcm16) return;
        samples_.resize(size / 2);
        in.read(reinterpret_cast<char*>(samples_.data()), static_cast<std::streamsize>(samples_.size() * 2));
        // Keeps what was really read from a truncated file: a header promising 1000 bytes makes
        // room for 500 samples, but if 600 bytes follow, 300 remain.
        samples_.resize(static_cast<std::size_t>(in.gcount()) / 2);
        format_ = format;
        return;
      } else {
        // RIFF pads a chunk of odd length with one byte, so 5 bytes are skipped as 6; otherwise
        // the next header would be read one byte early.
        in.seekg(size + (size & 1), std::ios::cur);
      }
    }
  }

  AudioFormat format_;
  std::vector<std::int16_t> samples_;
  std::size_t position_ = 0;
};

class MicrophoneSource final : public Source {
 public:
  ~MicrophoneSource() override {
    if (device_ != nullptr) {
      ad_stop_rec(device_);
      ad_close(device_);
    }
  }
  // With one channel, frame and sample counts are equal, so read() can pass `frames` straight to
  // ad_read.
  AudioFormat format() const override { return {16000, 1}; }
  bool open() override {
    device_ = ad_open_sps(16000);
    return device_ != nullptr && ad_start_rec(device_) >= 0;
  }
  std::size_t read(std::int16_t* out, std::size_t frames) override {
    const int32 got = ad_read(device_, out, static_cast<int32>(frames));
    if (got < 0) return 0;
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return static_cast<std::size_t>(got);
  }
  bool paced() const override { return false; }  // the device itself blocks

 private:
  ad_rec_t* device_ = nullptr;
};

class CaptureEngine final : public AudioEngine {
 public:
  explicit CaptureEngine(std::unique_ptr<Source> source) : source_(std::move(source)) {}
  ~CaptureEngine() override { stop(); }
  AudioFormat input_format() override { return source_->format(); }
  void install_tap(std::size_t buffer_size, std::function<void(const AudioBuffer&)> tap) override {
    std::lock_guard lock(tap_mutex_);
    buffer_size_ = buffer_size;
    tap_ = std::move(tap);
  }
  // The capture thread holds tap_mutex_ while it calls the tap, so once this returns the old tap
  // is neither running nor called again. Calling this from inside the tap would deadlock.
  void remove_tap() override {
    std::lock_guard lock(tap_mutex_);
    tap_ = nullptr;
  }
  bool start() override {
    if (running_ || !source_->open()) return false;
    // Set before the thread starts, or capture() could see false and leave at once.
    running_ = true;
    capture_ = std::thread([this] { capture(); });
    return true;
  }
  // Waits for the read, tap call or pacing sleep in progress. It must not be called from the tap,
  // which runs on the very thread being joined. If no thread was started, the join is skipped.
  void stop() override {
    running_ = false;
    if (capture_.joinable()) capture_.join();
  }

 private:
  void capture() {
    const AudioFormat format = source_->format();
    auto next_at = std::chrono::steady_clock::now();
    while (running_) {
      AudioBuffer buffer{std::vector<std::int16_t>(buffer_size_ * format.channels), format};
      const std::size_t frames = source_->read(buffer.samples.data(), buffer_size_);
      if (frames == 0) break;
      buffer.samples.resize(frames * format.channels);
      {
        std::lock_guard lock(tap_mutex_);
        if (tap_) tap_(buffer);
      }
      if (source_->paced()) {
        // The deadline advances from the previous deadline, not from now, so time spent in the tap
        // does not add up as drift. 1024 frames at 16000 Hz move it by 64000 microseconds.
        next_at += std::chrono::microseconds(static_cast<long long>(1e6 * static_cast<double>(frames) / format.sample_rate));
        std::this_thread::sleep_until(next_at);
      }
    }
  }

  std::unique_ptr<Source> source_;
  std::mutex tap_mutex_;
  std::function<void(const AudioBuffer&)> tap_;
  std::size_t buffer_size_ = 1024;
  std::atomic<bool> running_ = false;
  std::thread capture_;
};

}  // namespace

std::unique_ptr<AudioEngine> AudioEngine::create() {
  // A WAV path wins over a script, and the microphone is used when neither is set.
  if (const auto path = wav_input_path()) return std::make_unique<CaptureEngine>(std::make_unique<WavSource>(*path));
  if (const auto script = load_speech_script()) {
    const auto format = script->value("format", nlohmann::json{{"sampleRate", 16000}, {"channels", 1}});
    return std::make_unique<CaptureEngine>(std::make_unique<SilenceSource>(
        AudioFormat{format.value("sampleRate", 0.0), format.value("channels", 0u)}, script->value("engineStartFails", false)));
  }
  return std::make_unique<CaptureEngine>(std::make_unique<MicrophoneSource>());
}

}  // namespace tavrin::platform::speech
