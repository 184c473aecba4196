/*
 * Runs closures on the thread of GLib's default main context, at once or after a delay. Both paths
 * move the closure to the heap and hand it to a GLib source, which calls it once and then frees
 * it. A timer's source refers back to its timer weakly.
 */
#include "speech/main_queue.h"

#include <glib.h>

#include "speech/speech_settings.h"

namespace tavrin::platform::speech {
namespace {

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data)); }

// Hands `work` to GLib, which owns it until the source is destroyed.
gpointer to_source_data(std::function<void()> work) {
  return std::make_unique<std::function<void()>>(std::move(work)).release();
}

class GlibTimer final : public Timer, public std::enable_shared_from_this<GlibTimer> {
 public:
  void arm(std::chrono::milliseconds delay, std::function<void()> work) {
    // The source holds a weak handle: a timer dropped by its owner simply does nothing.
    auto fire = to_source_data([weak = weak_from_this(), work = std::move(work)] {
      if (auto self = weak.lock(); self && !self->cancelled_) {
        // GLib removes this source after the callback returns, so the id is forgotten first; a
        // later cancel() would otherwise remove an id that is gone.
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
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, to_source_data(std::move(work)), destroy_work);
}

std::shared_ptr<Timer> after(std::chrono::milliseconds delay, std::function<void()> work) {
  // A shared_ptr must own the timer before arm() runs, or weak_from_this() would be empty and the
  // work skipped.
  auto timer = std::make_shared<GlibTimer>();
  const double scale = speech_time_scale();
  // A larger scale fires sooner: 60000 ms at scale 10 becomes 6000 ms.
  timer->arm(std::chrono::milliseconds(static_cast<long long>(static_cast<double>(delay.count()) / scale)),
             std::move(work));
  return timer;
}

}  // namespace tavrin::platform::speech
