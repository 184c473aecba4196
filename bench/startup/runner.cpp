// Starts the shell and the bare WebKitGTK program in turns, and prints the median time from process
// start to the page's first script and to its first paint for each, with the shell's ratio to the
// bare program (target: at most 1.2). With TAVRIN_BENCH_RUN_SCRIPT naming scripts/run it also
// prints the time of a warm scripts/run (set-up checks, backend stand-in, program) to the main
// window beside the bare program's time to its window (target: under 5 s). Needs a display.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Times {
  double script;
  double paint;
};

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// Runs one program with its own profile folder and reads "<script ms> <paint ms>" from it.
Times measure(std::vector<std::string> args, const std::filesystem::path& profile) {
  setenv("TAVRIN_DATA_DIR", profile.c_str(), 1);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  const double start = now_ms();
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (failed) throw std::runtime_error("cannot start " + args[0]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  double script = 0, paint = 0;
  if (std::sscanf(text.c_str(), "%lf %lf", &script, &paint) != 2) throw std::runtime_error(args[0] + " reported nothing");
  return {script - start, paint - start};
}

// True when a visible window named "Tavrin" exists on the display.
bool main_window_shown() {
  return std::system("xdotool search --onlyvisible --name '^Tavrin$' >/dev/null 2>&1") == 0;
}

// Starts `args` in a process group of its own, waits until a window named "Tavrin" shows, then
// stops the group and answers the milliseconds from the start to the window.
double time_to_window(std::vector<std::string> args) {
  if (main_window_shown()) throw std::runtime_error("a window named Tavrin is already shown");
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  const double start = now_ms();
  const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed) throw std::runtime_error("cannot start " + args[0]);
  double shown = -1;
  while (now_ms() - start < 120'000) {
    if (main_window_shown()) {
      shown = now_ms() - start;
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) throw std::runtime_error(args[0] + " ended before its window showed");
    usleep(10'000);
  }
  kill(-pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  for (int i = 0; i < 100 && main_window_shown(); ++i) usleep(50'000);  // the next run starts alone
  if (shown < 0) throw std::runtime_error(args[0] + " showed no window within 120 s");
  return shown;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const auto root = std::filesystem::temp_directory_path() / ("tavrin-bench-startup-" + std::to_string(getpid()));
  std::vector<double> shell_script, shell_paint, bare_script, bare_paint;
  try {
    // One warm-up each, so both start with the same warm system caches and profile folders.
    measure({SHELL_PROGRAM}, root / "shell");
    measure({BARE_PROGRAM, PAGE_FILE, (root / "bare").string()}, root / "bare");
    for (int i = 0; i < rounds; ++i) {
      auto shell = measure({SHELL_PROGRAM}, root / "shell");
      auto bare = measure({BARE_PROGRAM, PAGE_FILE, (root / "bare").string()}, root / "bare");
      shell_script.push_back(shell.script);
      shell_paint.push_back(shell.paint);
      bare_script.push_back(bare.script);
      bare_paint.push_back(bare.paint);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup benchmark failed: %s\n", error.what());
    std::filesystem::remove_all(root);
    return 1;
  }
  std::filesystem::remove_all(root);
  const double script_ratio = median(shell_script) / median(bare_script);
  const double paint_ratio = median(shell_paint) / median(bare_paint);
  std::printf("startup (median of %d)      shell ms   bare ms   ratio\n", rounds);
  std::printf("first script            %10.1f %9.1f %7.2f\n", median(shell_script), median(bare_script), script_ratio);
  std::printf("first paint             %10.1f %9.1f %7.2f\n", median(shell_paint), median(bare_paint), paint_ratio);
  std::printf("target: ratio <= 1.20 -> %s\n", std::max(script_ratio, paint_ratio) <= 1.2 ? "met" : "missed");

  const char* run_script = std::getenv("TAVRIN_BENCH_RUN_SCRIPT");
  if (!run_script || !*run_script) return 0;
  std::vector<double> run_window, bare_window;
  const auto profile = root / "run-profile";
  try {
    // A warm start: the first run may still make the profile and the stand-in's certificate.
    setenv("TAVRIN_DATA_DIR", profile.c_str(), 1);
    setenv("TAVRIN_RUN_KEEP_BUILD", "1", 1);
    time_to_window({"bash", run_script});
    for (int i = 0; i < std::min(rounds, 5); ++i) {
      setenv("TAVRIN_DATA_DIR", profile.c_str(), 1);
      run_window.push_back(time_to_window({"bash", run_script}));
      setenv("TAVRIN_DATA_DIR", (root / "bare").c_str(), 1);
      bare_window.push_back(time_to_window({BARE_PROGRAM, PAGE_FILE, (root / "bare").string(), "stay"}));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup benchmark failed: %s\n", error.what());
    std::filesystem::remove_all(root);
    return 1;
  }
  std::filesystem::remove_all(root);
  const double run_ms = median(run_window), bare_ms = median(bare_window);
  std::printf("to the window (median of %zu)  scripts/run ms   bare ms   ratio\n", run_window.size());
  std::printf("warm start              %10.1f %9.1f %7.2f\n", run_ms, bare_ms, run_ms / bare_ms);
  std::printf("target: warm scripts/run under 5000 ms -> %s\n", run_ms < 5000 ? "met" : "missed");
  return 0;
}
