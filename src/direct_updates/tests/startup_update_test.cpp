// The program's start-up with an update feed under X: each case starts the real shell in a
// child process whose feed is a loopback HTTPS fake reached through the test build's seams, and
// checks standard error, the dialogs shown, the main window and the installed program.

#include "frame/startup.h"
#include "https_fake.h"
#include "shell/app.h"
#include "signing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <thread>

namespace tavrin::direct_updates {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// The new release: a program that records how it was started.
const std::string new_program = "#!/bin/sh\necho \"Tavrin 1.2.0 started\" > \"$TAVRIN_TEST_RESTART_MARKER\"\n";

// What one child run left behind. A status of -1 means the child was still running when start()
// gave up waiting.
struct Outcome {
  int status = -1;
  std::string standard_error;
  std::vector<std::string> dialogs;  // title, message, confirm, cancel, kind (tab separated)
  bool main_window_opened = false;
  std::string restart_marker;
};

// Gives each test its own key pair, fake server and folder with an "old" program. A test first
// sets the feed, usually through offer(), then calls start() and compares the Outcome.
class StartupUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("tavrin-update-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    installed_ = folder_ / "tavrin";
    write_file(installed_, "#!/bin/sh\necho old\n");
    // The handler reads feed_ when a request arrives, not when it is registered, so a test can
    // change the feed after SetUp and between two starts.
    fake_.server().Get("/updates/desktop/stable/latest.json", [this](const httplib::Request&, httplib::Response& response) {
      // An empty feed_ stands for a server with nothing to offer and is answered with 204 No
      // Content.
      if (feed_.empty()) {
        response.status = 204;
        return;
      }
      response.set_content(feed_, "application/json");
    });
    // Serves the very bytes that the tests sign, so a signature made with key_ over new_program
    // matches the download.
    fake_.server().Get("/packages/tavrin-1.2.0", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(new_program, "application/octet-stream");
    });
    fake_.start();
    fake_.route_fetches(false);
    // The child receives these variables through environ in start(), so they have to be set before
    // it is spawned.
    setenv("TAVRIN_TEST_UPDATER_PUBKEY", key_.public_key().c_str(), 1);
    setenv("TAVRIN_TEST_INSTALL_PATH", installed_.c_str(), 1);
    setenv("TAVRIN_TEST_DIALOG_LOG", (folder_ / "dialogs").c_str(), 1);
    setenv("TAVRIN_TEST_RESTART_MARKER", (folder_ / "restarted").c_str(), 1);
    setenv("TAVRIN_DATA_DIR", (folder_ / "profile").c_str(), 1);
    // Decides the dialog language: prompt_language cuts "pt_BR" to "pt", which is why the expected
    // dialog texts are Portuguese.
    setenv("LANGUAGE", "pt_BR", 1);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Puts release 1.2.0 in the feed with this signature for linux-x86_64. The darwin entry has a
  // dummy signature, so picking the wrong platform would make the installation test fail.
  void offer(const std::string& signature) {
    feed_ = nlohmann::json{{"version", "1.2.0"},
                           {"notes", "Better footnotes"},
                           {"pub_date", "2026-12-01T00:00:00Z"},
                           {"platforms",
                            {{"linux-x86_64", {{"url", "https://tavrin.holbek.com/packages/tavrin-1.2.0"}, {"signature", signature}}},
                             {"darwin-x86_64", {{"url", "https://tavrin.holbek.com/packages/mac"}, {"signature", "x"}}}}}}
                .dump();
  }

  // Runs the program's start-up in a child process until its main window opens (then it exits)
  // or it ends by itself.
  Outcome start(const std::string& answers) {
    setenv("TAVRIN_TEST_DIALOG_ANSWERS", answers.c_str(), 1);
    const auto error_file = folder_ / "stderr";
    const auto opened_file = folder_ / "opened";
    // A fresh process (never a fork of this threaded one) runs the start-up: see main() below.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 of the child goes to a file, and O_TRUNC drops the lines of an earlier start in
    // the same test.
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The path leads back to this test program, whose main() takes the start-up branch on seeing
    // the mode. Named strings are needed because argv wants writable char pointers that live until
    // the spawn.
    std::string self = "/proc/self/exe", mode = "--start-up", marker = opened_file.string();
    char* argv[] = {self.data(), mode.data(), marker.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start the program");
    Outcome outcome;
    int status = 0;
    // Polls up to 600 times with 100 ms between, so a hanging child is given about 60 seconds.
    for (int i = 0; i < 600; ++i) {
      if (::waitpid(child, &status, WNOHANG) == child) {
        // A normal exit keeps its code; death by a signal gives 128 plus its number, so signal 11
        // is reported as 139 and cannot pass for a clean 0.
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The child is killed and reaped so that it does not outlive the test, while the outcome keeps
    // -1 and a check for status 0 fails.
    if (outcome.status == -1) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    outcome.standard_error = read_file(error_file);
    // The log holds one dialog per line. If none was shown there is no file, read_file gives an
    // empty string and the list stays empty.
    std::istringstream dialogs(read_file(folder_ / "dialogs"));
    for (std::string line; std::getline(dialogs, line);) outcome.dialogs.push_back(line);
    outcome.main_window_opened = fs::exists(opened_file);
    // Stays empty unless the new program was really started, since new_program is what writes this
    // file.
    outcome.restart_marker = read_file(folder_ / "restarted");
    return outcome;
  }

  // Only the program's own lines: sanitizer and GTK chatter is not ours.
  static std::vector<std::string> update_lines(const std::string& standard_error) {
    std::vector<std::string> lines;
    std::istringstream stream(standard_error);
    for (std::string line; std::getline(stream, line);) {
      // These two prefixes are the ones checked for; a message with another beginning is not seen
      // by tests that expect no lines.
      if (line.starts_with("Desktop update") || line.starts_with("Cannot open Tavrin")) lines.push_back(line);
    }
    return lines;
  }

  // The host name given here is the one used in the feed and package addresses, so the requests
  // for them can reach the fake.
  testing::HttpsFake fake_{{"tavrin.holbek.com"}};
  testing::SigningKey key_;
  fs::path folder_;
  fs::path installed_;
  std::string feed_;
};

// The log line expected for the offer: the five tab-separated fields of Outcome::dialogs, with the
// version already filled in.
const std::string offer_dialog =
    "Tavrin\tTavrin 1.2.0 está disponível. Baixar, instalar e reiniciar antes de abrir a biblioteca?\t"
    "Atualizar agora\tMais tarde\tinfo";

// The package is properly signed, so the refusal alone is what keeps the old program in place.
TEST_F(StartupUpdate, LaterOpensTheMainWindow) {
  offer(key_.sign(new_program));
  const auto outcome = start("cancel");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.main_window_opened);
  EXPECT_EQ(outcome.dialogs, std::vector<std::string>{offer_dialog});
  EXPECT_TRUE(update_lines(outcome.standard_error).empty()) << outcome.standard_error;
  EXPECT_EQ(read_file(installed_), "#!/bin/sh\necho old\n");
}

TEST_F(StartupUpdate, PackageSignedWithAnotherKeyIsNotInstalled) {
  // A second key pair signs the package while the child is configured with key_, so the signature
  // is well formed but from the wrong key.
  const testing::SigningKey other;
  offer(other.sign(new_program));
  // Two answers are supplied because two dialogs follow: the offer, then the error message.
  const auto outcome = start("confirm,confirm");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.main_window_opened);
  EXPECT_EQ(update_lines(outcome.standard_error),
            std::vector<std::string>{"Desktop update installation failed: the package was signed with another key"});
  ASSERT_EQ(outcome.dialogs.size(), 2u);
  // The error dialog has no cancel button, which leaves its field empty and puts two tabs after
  // "OK".
  EXPECT_EQ(outcome.dialogs[1],
            "Tavrin\tNão foi possível instalar a atualização. O Tavrin abrirá normalmente. Tente novamente na próxima vez.\tOK\t\terror");
  EXPECT_EQ(read_file(installed_), "#!/bin/sh\necho old\n");
  EXPECT_TRUE(outcome.restart_marker.empty());
}

TEST_F(StartupUpdate, UnreachableFeedPrintsOneLineAndOpensTheMainWindow) {
  setenv("TAVRIN_TEST_CONNECT_TO", "::127.0.0.1:9", 1);  // nothing listens on the discard port
  const auto outcome = start("");
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  EXPECT_TRUE(outcome.main_window_opened);
  const auto lines = update_lines(outcome.standard_error);
  ASSERT_EQ(lines.size(), 1u) << outcome.standard_error;
  // Only the beginning is compared, because the reason after "failed: " is not fixed by this test.
  EXPECT_TRUE(lines[0].starts_with("Desktop update check unavailable: request to https://tavrin.holbek.com/updates/desktop/stable/latest.json failed: "))
      << lines[0];
  EXPECT_TRUE(outcome.dialogs.empty());
}

TEST_F(StartupUpdate, NoContentOrNoNewerVersionOpensTheMainWindowSilently) {
  // The second feed names no platforms and must still pass silently, so the version has to be
  // judged before the platforms are looked at.
  for (const std::string& feed : {std::string(), nlohmann::json{{"version", "1.1.1"}}.dump()}) {
    feed_ = feed;
    const auto outcome = start("");
    EXPECT_TRUE(outcome.main_window_opened);
    EXPECT_TRUE(update_lines(outcome.standard_error).empty()) << outcome.standard_error;
    EXPECT_TRUE(outcome.dialogs.empty());
  }
  // With a newer version the missing platform does matter: it is reported as a failed check,
  // without a dialog, and start-up goes on.
  feed_ = nlohmann::json{{"version", "1.2.0"}, {"platforms", nlohmann::json::object()}}.dump();
  const auto outcome = start("");
  EXPECT_TRUE(outcome.main_window_opened);
  EXPECT_EQ(update_lines(outcome.standard_error),
            std::vector<std::string>{"Desktop update check unavailable: the release description has no platform `linux-x86_64`"});
}

TEST_F(StartupUpdate, AnUpdaterThatCannotBeRegisteredFailsStartUpBeforeAnyCheck) {
  // The feed holds a valid offer and the answer would accept it, so a check that ran in spite of
  // the bad address would show up in the dialogs or the installed file.
  offer(key_.sign(new_program));
  setenv("TAVRIN_TEST_UPDATER_ENDPOINT", "no feed here", 1);
  const auto outcome = start("confirm");
  // The variable belongs to the whole test process, so it is removed again or later tests would
  // start with the bad address too.
  unsetenv("TAVRIN_TEST_UPDATER_ENDPOINT");
  // Unlike a failed check, which still opens the window and ends with 0, this error ends the
  // program with a code of its own.
  EXPECT_EQ(outcome.status, 101);
  EXPECT_NE(outcome.standard_error.find("failed to run Tavrin desktop shell: the updater's feed address `no feed here` "
                                        "is not an absolute URL"),
            std::string::npos)
      << outcome.standard_error;
  EXPECT_FALSE(outcome.main_window_opened);  // the start-up task never ran
  EXPECT_TRUE(outcome.dialogs.empty());
  EXPECT_TRUE(update_lines(outcome.standard_error).empty()) << outcome.standard_error;
  EXPECT_EQ(read_file(installed_), "#!/bin/sh\necho old\n");
}

TEST_F(StartupUpdate, AcceptedUpdateInstallsAndRestartsIntoTheNewVersion) {
  offer(key_.sign(new_program));
  const auto outcome = start("confirm");
  EXPECT_EQ(outcome.status, 0);
  // The restart takes the place of opening the library, so the old program must not get as far as
  // its window.
  EXPECT_FALSE(outcome.main_window_opened);
  EXPECT_EQ(outcome.dialogs, std::vector<std::string>{offer_dialog});
  EXPECT_EQ(read_file(installed_), new_program);
  // Shows that the installed file was run and not merely written; echo adds the line break.
  EXPECT_EQ(outcome.restart_marker, "Tavrin 1.2.0 started\n");
  EXPECT_TRUE(update_lines(outcome.standard_error).empty()) << outcome.standard_error;
}

}  // namespace
}  // namespace tavrin::direct_updates

// "--start-up <marker>": runs the program's start-up; the marker file is written when the main
// window opens, and the program then ends. Anything else runs the tests.
int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--start-up") {
    const std::string opened_file = argv[2];
    tavrin::frame::LaunchOptions options;
    // The callback owns a copy of the path, so it does not depend on this block's variable. The
    // marker is written before exit, so start() finds it once the child has ended.
    options.on_main_window = [opened_file](tavrin::shell::App& app) {
      tavrin::testing::write_file(opened_file, "main");
      app.exit(0);
    };
    // The result of run becomes the exit code that start() reports as Outcome::status.
    return tavrin::frame::run(tavrin::context::embeddedAssetTable(), options);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
