/*
 * Plays back a JSON script as recognition answers. The script is parsed anew on each load, copied
 * into the recogniser and copied again into each task, so later edits to the file leave a running
 * task alone. A task delivers "results" in order on its worker thread, then drains the request's
 * audio, and last delivers "atEnd".
 */
#include <fstream>
#include <thread>

#include "speech/speech_script.h"
#include "speech/speech_settings.h"
#include "speech/worker_task.h"

namespace tavrin::platform::speech {
namespace {

bool listed(const nlohmann::json& script, const char* key, const std::string& locale) {
  const auto list = script.value(key, std::vector<std::string>{});
  return std::find(list.begin(), list.end(), locale) != list.end();
}

// Answers each entry of the script: {"afterMs", "text", "final"} for a result, {"afterMs",
// "error": true} for a failure; once the audio has ended, the entry "atEnd" (if any).
class ScriptedTask final : public WorkerTask {
 public:
  ScriptedTask(nlohmann::json script, std::shared_ptr<RecognitionRequest> request, ResultHandler handler)
      : WorkerTask(std::move(request)) {
    start([this, script = std::move(script), handler = std::move(handler)] {
      for (const auto& entry : script.value("results", nlohmann::json::array())) {
        // Each delay counts from the end of the previous delivery, so afterMs 100 and then 50
        // answers about 150 ms after the start. A cancel is noticed once the sleep is over.
        std::this_thread::sleep_for(std::chrono::milliseconds(entry.value("afterMs", 0)));
        if (!deliver(entry, handler)) return;
      }
      // The samples are discarded; only the end matters. cancel() sets its flag before abandoning
      // the request, so when it ends this loop, deliver() below stays silent.
      while (this->request().next()) {
      }
      if (script.contains("atEnd")) deliver(script["atEnd"], handler);
    });
  }
  ~ScriptedTask() override { stop(); }

 private:
  bool deliver(const nlohmann::json& entry, const ResultHandler& handler) {
    if (cancelled()) return false;
    std::optional<RecognitionResult> result;
    // An entry without "text" passes nullopt, so a failure entry reports the error alone; one with
    // both passes both.
    if (entry.contains("text")) result = RecognitionResult{entry.value("text", ""), entry.value("final", false)};
    handler(result, entry.value("error", false));
    return true;
  }
};

class ScriptedRecognizer final : public SpeechRecognizer {
 public:
  ScriptedRecognizer(nlohmann::json script, std::string locale) : script_(std::move(script)), locale_(std::move(locale)) {}
  // A missing list matches nothing, so a locale is available but not on-device by default.
  bool is_available() const override { return !listed(script_, "unavailable", locale_); }
  bool supports_on_device_recognition() const override { return listed(script_, "onDevice", locale_); }
  std::shared_ptr<RecognitionTask> recognition_task(std::shared_ptr<RecognitionRequest> request,
                                                     ResultHandler handler) override {
    return std::make_shared<ScriptedTask>(script_, std::move(request), std::move(handler));
  }

 private:
  nlohmann::json script_;
  std::string locale_;
};

}  // namespace

std::optional<nlohmann::json> load_speech_script() {
  const auto path = script_path();
  if (!path) return std::nullopt;
  std::ifstream in(*path);
  // With exceptions turned off, a parse failure gives a discarded value, which is no object and
  // becomes the empty one below.
  const auto script = nlohmann::json::parse(in, nullptr, false);
  // An unreadable script reads as a recogniser with no locales at all.
  return script.is_object() ? script : nlohmann::json::object();
}

std::shared_ptr<SpeechRecognizer> scripted_recognizer(const nlohmann::json& script, const std::string& locale) {
  return std::make_shared<ScriptedRecognizer>(script, locale);
}

}  // namespace tavrin::platform::speech
