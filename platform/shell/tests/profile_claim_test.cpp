#include "shell/profile_claim.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;
using tavrin::shell::ProfileClaim;
using tavrin::shell::ProfileClaimOutcome;

namespace {

std::filesystem::path fresh_folder(const char* name) {
  auto folder = std::filesystem::temp_directory_path() / ("tavrin-claim-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(folder);
  return folder;
}

// A loop of its own on another thread, as the owner's main loop is in the program.
class Loop {
 public:
  Loop() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {}
  ~Loop() {
    stop();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  GMainContext* context() { return context_; }
  void start() {
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  void stop() {
    if (!thread_.joinable()) return;
    // Quit from inside the loop, so a quit that comes before the loop runs is not lost.
    g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
  }

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

// A process of its own that claims `folder`, tells the parent through a pipe, and then waits to be killed
// without ever answering (a program whose main thread is stuck).
pid_t stuck_owner(const std::filesystem::path& folder) {
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    auto claim = ProfileClaim::claim(folder, 1s);
    const char outcome = claim.outcome() == ProfileClaimOutcome::owner ? 'o' : 'x';
    (void)!::write(ready[1], &outcome, 1);
    while (true) ::pause();
  }
  ::close(ready[1]);
  char outcome = 0;
  EXPECT_EQ(::read(ready[0], &outcome, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(outcome, 'o');
  return child;
}

void end(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace

TEST(ProfileClaim, ASecondStartHandsItsRequestToTheOwnerWhichAnswersOnItsLoop) {
  const auto folder = fresh_folder("handover");
  auto owner = ProfileClaim::claim(folder, 1s);
  ASSERT_EQ(owner.outcome(), ProfileClaimOutcome::owner);
  EXPECT_TRUE(std::filesystem::exists(folder / "profile.lock"));

  Loop loop;
  std::atomic<int> requests = 0;
  std::atomic<bool> on_loop = false;
  owner.serve([&] {
    ++requests;
    on_loop = g_main_context_is_owner(loop.context());
  }, loop.context());
  loop.start();

  // Each later start is taken, one request each, while the owner keeps the folder.
  for (int start = 1; start <= 3; ++start) {
    const auto second = ProfileClaim::claim(folder, 5s);
    EXPECT_EQ(second.outcome(), ProfileClaimOutcome::handed_over);
    EXPECT_EQ(requests.load(), start);
  }
  EXPECT_TRUE(on_loop.load());
  loop.stop();
  std::filesystem::remove_all(folder);
}

TEST(ProfileClaim, AnOwnerThatDoesNotAnswerIsReportedAfterTheWaitAndKeepsTheFolder) {
  const auto folder = fresh_folder("stuck");
  const pid_t child = stuck_owner(folder);
  const auto started = std::chrono::steady_clock::now();
  const auto second = ProfileClaim::claim(folder, 400ms);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(second.outcome(), ProfileClaimOutcome::not_answering);
  EXPECT_GE(waited, 400ms);
  EXPECT_LT(waited, 5s);
  end(child);
  std::filesystem::remove_all(folder);
}

TEST(ProfileClaim, AKilledOwnerLetsTheNextStartOwnTheFolderEvenWhileThatStartWaits) {
  const auto folder = fresh_folder("killed");
  // Killed before the next start: nothing it left behind stands in the way.
  end(stuck_owner(folder));
  {
    const auto next = ProfileClaim::claim(folder, 1s);
    EXPECT_EQ(next.outcome(), ProfileClaimOutcome::owner);
  }
  // Killed while the next start waits for its answer: that start owns the folder instead of giving up.
  const pid_t child = stuck_owner(folder);
  std::thread killer([child] {
    std::this_thread::sleep_for(300ms);
    end(child);
  });
  const auto started = std::chrono::steady_clock::now();
  const auto next = ProfileClaim::claim(folder, 10s);
  killer.join();
  EXPECT_EQ(next.outcome(), ProfileClaimOutcome::owner);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  std::filesystem::remove_all(folder);
}

TEST(ProfileClaim, ProfilesInOtherFoldersRunSideBySide) {
  const auto first = fresh_folder("first");
  const auto second = fresh_folder("second");
  const auto a = ProfileClaim::claim(first, 1s);
  const auto b = ProfileClaim::claim(second, 1s);
  EXPECT_EQ(a.outcome(), ProfileClaimOutcome::owner);
  EXPECT_EQ(b.outcome(), ProfileClaimOutcome::owner);
  // The same folder reached through another path is the same profile.
  const auto again = ProfileClaim::claim(first / ".." / first.filename(), 300ms);
  EXPECT_EQ(again.outcome(), ProfileClaimOutcome::not_answering);
  std::filesystem::remove_all(first);
  std::filesystem::remove_all(second);
}
