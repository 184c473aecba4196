/*
 * Checks which profile folder default_data_directory derives from three environment variables,
 * which ScopedEnv sets for each case and then restores.
 */
#include "shell/app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace tavrin::shell {
namespace {

// Sets or clears one environment variable for the length of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied into old_, since the setenv below may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Kept as a pointer, so the name must outlive this object; the test passes literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataDirectory, ProfileFolderFollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> data_dir, xdg, home;
    std::string expected;
  };
  // An empty TAVRIN_DATA_DIR counts as unset, and a filled one is used without the application id
  // appended.
  const Case cases[] = {
      {"/tmp/second-device", "/xdg", "/home/a", "/tmp/second-device"},
      {"", "/xdg", "/home/a", "/xdg/com.holbek.tavrin"},
      {std::nullopt, std::nullopt, "/home/a", "/home/a/.local/share/com.holbek.tavrin"},
  };
  for (const auto& c : cases) {
    ScopedEnv data("TAVRIN_DATA_DIR", c.data_dir), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(default_data_directory("com.holbek.tavrin"), c.expected);
  }
}

}  // namespace
}  // namespace tavrin::shell
