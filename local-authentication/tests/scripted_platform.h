#pragma once
// Test fixture: the process's platform service scripted per test and reset afterwards, with an
// in-memory keychain and a data folder of its own for the right store.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "keychain/memory_keychain.h"
#include "platform/localauth/service.h"

namespace tavrin::testing_support {

namespace la = tavrin::platform::localauth;

class ScriptedPlatform : public ::testing::Test {
 protected:
  /// A ready Touch ID computer whose evaluations succeed.
  static la::Profile ready_profile() {
    la::Profile profile;
    profile.evaluations = {la::Outcome::success()};
    return profile;
  }
  static la::Service& platform() { return la::Service::shared(); }

  /// The ready profile with this test's data folder.
  la::Profile profile() const {
    la::Profile p = ready_profile();
    p.data_folder = folder_;
    return p;
  }
  /// Scripts the platform with `p`, keeping this test's data folder unless `p` names one.
  void script(la::Profile p) {
    if (p.data_folder.empty()) p.data_folder = folder_;
    platform().configure(std::move(p));
  }
  const std::filesystem::path& data_folder() const { return folder_; }
  keychain::MemoryKeychain& keychain() { return keychain_; }

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("la-bridge-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(folder_);
    platform().use_keychain(&keychain_);
    platform().configure(profile());
  }
  void TearDown() override {
    platform().configure(ready_profile());
    platform().use_keychain(nullptr);
    std::filesystem::remove_all(folder_);
  }

 private:
  std::filesystem::path folder_;
  keychain::MemoryKeychain keychain_;
};

}  // namespace tavrin::testing_support
