#include "speech/main_queue.h"

#include <glib.h>

#include "speech/speech_settings.h"

namespace tavrin::platform::speech {
namespace {

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

class GlibTimer final : public Timer, public std::enable_shared_from_this<GlibTimer> {
 public:
  void arm(std::chrono::milliseconds delay, std::function<void()> work) {
    // The source holds a weak handle: a timer dropped by its owner simply does nothing.
    auto fire = new std::function<void()>([weak = weak_from_this(), work = std::move(work)] {
      if (auto self = weak.lock(); self && !self->cancelled_) {
        self->source_ = 0;
        work();
      }
    });
    source_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_once, fire, destroy_work);
  }
  void cancel() override {
    cancelled_ = true;
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
  }
  ~GlibTimer() override { cancel(); }

 private:
  bool cancelled_ = false;
  guint source_ = 0;
};

}  // namespace

void post_to_main(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)), destroy_work);
}

std::shared_ptr<Timer> after(std::chrono::milliseconds delay, std::function<void()> work) {
  auto timer = std::make_shared<GlibTimer>();
  const double scale = speech_time_scale();
  timer->arm(std::chrono::milliseconds(static_cast<long long>(static_cast<double>(delay.count()) / scale)),
             std::move(work));
  return timer;
}

}  // namespace tavrin::platform::speech
