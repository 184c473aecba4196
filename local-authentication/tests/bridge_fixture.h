#pragma once
// Test fixture with one live handle of every class, made through the bridge itself on a scripted
// computer that has Touch ID, a login password and one paired companion.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "local-authentication/bridge/local_authentication.h"
#include "scripted_platform.h"

namespace tavrin::testing_support {

inline constexpr std::int32_t kInvalid = LA_STATUS_INVALID_ARGUMENT;
inline constexpr std::int32_t kBridgeFailed = LA_STATUS_BRIDGE_FAILED;
inline constexpr const char* kSignAlgorithm = "algid:sign:ECDSA:message-X962:SHA256";

/// The bytes of a buffer the bridge allocated, freed at once.
inline std::vector<std::uint8_t> take_bytes(std::uint8_t* bytes, std::size_t length) {
  std::vector<std::uint8_t> copy(bytes, bytes + length);
  std::free(bytes);
  return copy;
}

/// The text the bridge allocated (NULL reads as "<null>"), freed at once.
inline std::string take_text(char* text) {
  std::string copy = text == nullptr ? "<null>" : text;
  std::free(text);
  return copy;
}

class BridgeFixture : public ScriptedPlatform {
 protected:
  la::Profile profile_with_companion() const {
    la::Profile p = profile();
    p.companions = {la::Companion{1, "watch-a", true}};
    return p;
  }

  void SetUp() override {
    ScriptedPlatform::SetUp();
    script(profile_with_companion());
    ASSERT_EQ(la_context_new(&context, nullptr), 0);
    ASSERT_EQ(la_context_new(&released, nullptr), 0);
    la_context_release(released);
    ASSERT_EQ(la_biometry_fallback_requirement_device_passcode(&fallback, nullptr), 0);
    ASSERT_EQ(la_authentication_requirement_biometry(&requirement, nullptr), 0);
    ASSERT_EQ(la_right_new(&right, nullptr), 0);
    ASSERT_EQ(la_right_store_shared(&store, nullptr), 0);
    ASSERT_EQ(la_right_store_save_right_with_secret(store, right, "fixture", secret_bytes, sizeof secret_bytes,
                                                    &persisted, nullptr),
              0);
    ASSERT_EQ(la_persisted_right_get_key(persisted, &private_key, nullptr), 0);
    ASSERT_EQ(la_private_key_get_public_key(private_key, &public_key, nullptr), 0);
    ASSERT_EQ(la_persisted_right_get_secret(persisted, &secret, nullptr), 0);
    ASSERT_EQ(la_environment_current_user(&environment, nullptr), 0);
    ASSERT_EQ(la_environment_get_state(environment, &state, nullptr), 0);
    ASSERT_EQ(la_environment_state_get_biometry(state, &biometry, nullptr), 0);
    ASSERT_EQ(la_environment_state_get_user_password(state, &user_password, nullptr), 0);
    ASSERT_EQ(la_environment_state_get_companion_at(state, 0, &companion, nullptr), 0);
    ASSERT_EQ(la_environment_observer_new([](void*, void*, void*) {}, [](void*) {}, nullptr, &observer, nullptr), 0);
  }

  void TearDown() override {
    for (void* h : {context, fallback, requirement, right, store, persisted, private_key, public_key, secret,
                    environment, state, biometry, user_password, companion, observer})
      la_context_release(h);  // any release function releases any class
    ScriptedPlatform::TearDown();
  }

  /// Authorizes the fixture's persisted right so that its key and secret can be used.
  void authorize_persisted() { ASSERT_EQ(la_persisted_right_authorize(persisted, "Use the key", nullptr), 0); }

  static constexpr std::uint8_t secret_bytes[] = {'s', 'e', 'c', 'r', 'e', 't', 0, 0xFF};

  void* context = nullptr;
  void* released = nullptr;  // a context pointer that is no longer a handle
  void* fallback = nullptr;
  void* requirement = nullptr;
  void* right = nullptr;
  void* store = nullptr;
  void* persisted = nullptr;
  void* private_key = nullptr;
  void* public_key = nullptr;
  void* secret = nullptr;
  void* environment = nullptr;
  void* state = nullptr;
  void* biometry = nullptr;
  void* user_password = nullptr;
  void* companion = nullptr;
  void* observer = nullptr;
};

}  // namespace tavrin::testing_support
