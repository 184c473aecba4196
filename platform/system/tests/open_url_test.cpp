// The URL opener: a real child process started without a shell, with the URL as its one argument,
// and not waited for. The test build's seam names the program that stands in for xdg-open.

#include "system/open_url.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tavrin::system {
namespace {

namespace fs = std::filesystem;

class OpenUrl : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tavrin-open-url-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    unsetenv("TAVRIN_TEST_OPEN_URL_LOG");
  }
  void TearDown() override {
    unsetenv("TAVRIN_TEST_URL_OPENER");
    unsetenv("TAVRIN_TEST_OPEN_URL_LOG");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // An opener that writes how many arguments it got and each of them, then runs `tail`.
  fs::path opener(const std::string& tail = "") {
    const auto path = folder_ / "opener";
    std::ofstream(path) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
                        << (folder_ / "args.tmp").string() << "\"\nmv \"" << (folder_ / "args.tmp").string() << "\" \""
                        << (folder_ / "args").string() << "\"\n"
                        << tail << "\n";
    ::chmod(path.c_str(), 0755);
    setenv("TAVRIN_TEST_URL_OPENER", path.c_str(), 1);
    return path;
  }

  // What the opener recorded, once it has (it runs on its own; nobody waits for it).
  std::string recorded() {
    for (int i = 0; i < 100 && !fs::exists(folder_ / "args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream file(folder_ / "args");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(OpenUrl, TheUrlIsOneArgumentThatNoShellReads) {
  opener();
  const std::string url = "https://example.com/a b?q=\"x\";touch $(echo pwned)&y=`id`#'frag' | more";
  EXPECT_EQ(open_url(url), std::nullopt);
  EXPECT_EQ(recorded(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(OpenUrl, ReturnsAtOnceAndIgnoresTheOpenersLaterFailure) {
  opener("sleep 3; exit 4");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(open_url("https://example.com/"), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(recorded(), "1\nhttps://example.com/\n");
}

TEST_F(OpenUrl, AnOpenerThatCannotStartIsTheSystemsErrorText) {
  setenv("TAVRIN_TEST_URL_OPENER", (folder_ / "missing-opener").c_str(), 1);
  const auto error = open_url("https://example.com/");
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("No such file"), std::string::npos) << *error;
}

TEST_F(OpenUrl, TheLogSeamRecordsInsteadOfOpening) {
  opener();
  const auto log = folder_ / "opened.log";
  setenv("TAVRIN_TEST_OPEN_URL_LOG", log.c_str(), 1);
  EXPECT_EQ(open_url("https://example.com/one"), std::nullopt);
  EXPECT_EQ(open_url("https://example.com/two"), std::nullopt);
  std::ifstream file(log);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "https://example.com/one\nhttps://example.com/two\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(folder_ / "args"));  // nothing was started
}

}  // namespace
}  // namespace tavrin::system
