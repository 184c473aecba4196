// Several processes opening a store that does not exist yet: each must wait for the others'
// locks like any writer does, never fail at once with "zone busy".

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "cloudkit/container.h"
#include "cloudkit/tests/temp_dir.h"

extern char** environ;

namespace ck = tavrin::platform::cloudkit;

namespace {

constexpr int kTrials = 60;
constexpr int kProcesses = 8;

struct Opener {
  pid_t pid = -1;
  int start = -1;  // one byte here starts the helper's next trial
  FILE* output = nullptr;
};

// Starts a helper with a start pipe and an answer pipe of its own. Close-on-exec everywhere: a
// helper holding another's pipe end would keep it from closing.
Opener spawn_opener(const std::string& folder) {
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return {};
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string trials = std::to_string(kTrials);
  char* argv[] = {const_cast<char*>(TAVRIN_CLOUDKIT_STORE_OPENER), const_cast<char*>(folder.c_str()),
                  const_cast<char*>(trials.c_str()), nullptr};
  Opener opener;
  if (posix_spawn(&opener.pid, argv[0], &actions, nullptr, argv, environ) != 0) opener.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  opener.start = in[1];
  opener.output = ::fdopen(out[0], "r");
  return opener;
}

std::string read_line(FILE* in) {
  char* line = nullptr;
  size_t capacity = 0;
  const ssize_t length = ::getline(&line, &capacity, in);
  std::string text = length > 0 ? std::string(line, static_cast<std::size_t>(length)) : std::string();
  ::free(line);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(StoreCreationRace, ProcessesOpeningANewStoreTogetherAllSucceedAndShareOneStore) {
  tavrin::testing::TempDir dir;
  std::vector<Opener> openers;
  for (int i = 0; i < kProcesses; ++i) openers.push_back(spawn_opener(dir.path().string()));
  for (const auto& opener : openers) ASSERT_GT(opener.pid, 0);

  int failed_trials = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    // Released one right after the other, the helpers open the new store at the same moment.
    for (const auto& opener : openers) ASSERT_EQ(::write(opener.start, "g", 1), 1);
    std::set<std::string> answers;
    for (const auto& opener : openers) answers.insert(read_line(opener.output));
    // One store was made: every helper succeeded, saw the same user record, and kept its record.
    const bool agreed = answers.size() == 1 && answers.begin()->rfind("ok _", 0) == 0;
    setenv("TAVRIN_CLOUDKIT_DIR", (dir.path() / ("trial-" + std::to_string(trial))).c_str(), 1);
    const auto changes = ck::Container("iCloud.com.holbek.tavrin").private_database()
                             .fetch_zone_changes(ck::ZoneID{"TavrinSync"}, {});
    unsetenv("TAVRIN_CLOUDKIT_DIR");
    if (!agreed || changes.changed_records.size() != static_cast<std::size_t>(kProcesses)) {
      ++failed_trials;
      for (const auto& answer : answers) ADD_FAILURE() << "trial " << trial << ": " << answer;
    }
  }
  for (const auto& opener : openers) {
    ::close(opener.start);
    int status = 0;
    EXPECT_EQ(::waitpid(opener.pid, &status, 0), opener.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::fclose(opener.output);
  }
  EXPECT_EQ(failed_trials, 0) << "of " << kTrials << " trials";
}

}  // namespace
