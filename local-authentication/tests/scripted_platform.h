#pragma once
// Test fixture: the process's platform service scripted per test and reset afterwards.

#include <gtest/gtest.h>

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
  void SetUp() override { platform().configure(ready_profile()); }
  void TearDown() override { platform().configure(ready_profile()); }
};

}  // namespace tavrin::testing_support
