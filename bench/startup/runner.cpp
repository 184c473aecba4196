// Starts the shell and the bare WebKitGTK program in turns, and prints the median time from process
// start to the page's first script and to its first paint for each, with the shell's ratio to the
// bare program (target: at most 1.2). Needs a display.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
  return 0;
}
