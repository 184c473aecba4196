// Both Keychain backends must show the same status semantics; the Secret Service one runs against
// the session's real keyring (scripts/test starts an unlocked gnome-keyring).

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "keychain/memory_keychain.h"
#include "keychain/secret_service_keychain.h"

namespace tavrin::keychain {
namespace {

using Factory = std::unique_ptr<Keychain> (*)();

// Runs each contract test once per backend. GetParam() supplies the factory, so every test gets a
// new keychain object, but items in a real keyring outlive that object and have to be deleted
// explicitly.
class KeychainContract : public ::testing::TestWithParam<Factory> {
 protected:
  void SetUp() override {
    keychain_ = GetParam()();
    // A service no one else uses, so a real keyring is never disturbed beyond this test.
    item_ = {"com.holbek.tavrin.tests." + std::to_string(getpid()) + "." +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name(),
             "connections", false};
    // Clears anything an interrupted run with the same process id left behind; the status is
    // ignored because normally there is nothing to delete.
    keychain_->remove(item_);
  }
  // GoogleTest calls this even after a failed ASSERT in the test body, so the item does not stay
  // in the keyring.
  void TearDown() override { keychain_->remove(item_); }

  std::unique_ptr<Keychain> keychain_;
  GenericPassword item_;
};

// Follows one item through its whole life: absent, added, updated and removed. The order matters,
// since each expectation depends on the state the previous calls left.
TEST_P(KeychainContract, AddCopyUpdateRemoveFollowThePlatformStatuses) {
  std::string data = "untouched";
  EXPECT_EQ(keychain_->copy(item_, data), Status::item_not_found);
  // A failed copy must leave the output string alone, which is why it starts with a recognisable
  // value.
  EXPECT_EQ(data, "untouched");
  EXPECT_EQ(keychain_->update(item_, "x"), Status::item_not_found);
  EXPECT_EQ(keychain_->remove(item_), Status::item_not_found);

  EXPECT_EQ(keychain_->add(item_, "first"), Status::success);
  EXPECT_EQ(keychain_->add(item_, "second"), Status::duplicate_item);
  ASSERT_EQ(keychain_->copy(item_, data), Status::success);
  EXPECT_EQ(data, "first") << "a refused add must not change the item";

  EXPECT_EQ(keychain_->update(item_, "third"), Status::success);
  ASSERT_EQ(keychain_->copy(item_, data), Status::success);
  EXPECT_EQ(data, "third");

  EXPECT_EQ(keychain_->remove(item_), Status::success);
  EXPECT_EQ(keychain_->copy(item_, data), Status::item_not_found);
}

TEST_P(KeychainContract, StoreAddsOrReplacesAndKeepsBinaryDataExact) {
  // The explicit length is needed because the data starts with a NUL byte, where a plain C string
  // would end: 4 escaped bytes plus the 5 characters of " tail" make 9.
  std::string binary("\x00\xff\xfe\x80 tail", 9);
  ASSERT_EQ(store(*keychain_, item_, binary), Status::success);
  std::string large(65536, 'k');
  // The item exists by now, so this store goes through add, duplicate_item and then update; the
  // stores after it take the same path.
  ASSERT_EQ(store(*keychain_, item_, large), Status::success);
  std::string data;
  ASSERT_EQ(keychain_->copy(item_, data), Status::success);
  EXPECT_EQ(data, large);
  ASSERT_EQ(store(*keychain_, item_, binary), Status::success);
  ASSERT_EQ(keychain_->copy(item_, data), Status::success);
  EXPECT_EQ(data, binary);
  // Empty data is still an item: the copy must succeed rather than report item_not_found, and must
  // overwrite the binary bytes still held in data.
  ASSERT_EQ(store(*keychain_, item_, ""), Status::success);
  ASSERT_EQ(keychain_->copy(item_, data), Status::success);
  EXPECT_EQ(data, "");
}

// Only item_ is ever added here, so the removal in TearDown is enough; the two variants each
// change one part of the identity and must find nothing.
TEST_P(KeychainContract, ItemsDifferByAccountAndSynchronizable) {
  GenericPassword other_account = item_;
  other_account.account = "other";
  GenericPassword synchronized = item_;
  synchronized.synchronizable = true;
  ASSERT_EQ(keychain_->add(item_, "local"), Status::success);
  std::string data;
  EXPECT_EQ(keychain_->copy(other_account, data), Status::item_not_found);
  EXPECT_EQ(keychain_->copy(synchronized, data), Status::item_not_found);
  // Removing the synchronizable twin must fail and, as the next copy shows, must not take the
  // local item with it.
  EXPECT_EQ(keychain_->remove(synchronized), Status::item_not_found);
  ASSERT_EQ(keychain_->copy(item_, data), Status::success);
  EXPECT_EQ(data, "local");
}

// The unary plus turns each captureless lambda into a plain function pointer, the type Factory
// names. The name generator goes by position, so reordering the factories means changing it too.
INSTANTIATE_TEST_SUITE_P(
    Backends, KeychainContract,
    ::testing::Values(+[]() -> std::unique_ptr<Keychain> { return std::make_unique<MemoryKeychain>(); },
                      +[]() -> std::unique_ptr<Keychain> { return std::make_unique<SecretServiceKeychain>(); }),
    [](const auto& info) { return info.index == 0 ? std::string("Memory") : std::string("SecretService"); });

TEST(MemoryKeychainFaults, AnInjectedStatusAnswersWithoutTouchingTheItems) {
  MemoryKeychain keychain;
  const GenericPassword item{"service", "account", false};
  ASSERT_EQ(keychain.add(item, "kept"), Status::success);

  keychain.inject(MemoryKeychain::Operation::update, Status::not_available);
  // The add finds the item and answers duplicate_item, so store moves on to update and returns the
  // fault injected there.
  EXPECT_EQ(store(keychain, item, "new"), Status::not_available);
  keychain.inject(MemoryKeychain::Operation::copy, Status::not_available);
  std::string data;
  EXPECT_EQ(keychain.copy(item, data), Status::not_available);
  keychain.inject(MemoryKeychain::Operation::remove, Status::not_available);
  EXPECT_EQ(keychain.remove(item), Status::not_available);

  keychain.clear_faults();
  ASSERT_EQ(keychain.copy(item, data), Status::success);
  // The faulted update and remove never reached the map, so the first value is still there.
  EXPECT_EQ(data, "kept");
  EXPECT_EQ(keychain.size(), 1u);
}

TEST(ReadText, HandsOutWellFormedTextOnly) {
  MemoryKeychain keychain;
  const GenericPassword item{"com.holbek.tavrin.tests", "text", false};
  ASSERT_EQ(store(keychain, item, "caf\xc3\xa9"), Status::success);
  EXPECT_EQ(read_text(keychain, item), "caf\xc3\xa9");
  ASSERT_EQ(store(keychain, item, "caf\xe9"), Status::success);  // Latin-1, not UTF-8
  try {
    read_text(keychain, item);
    // Reached only if read_text did not throw, which would otherwise let the test pass unnoticed.
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Invalid secure data");
  }
  EXPECT_EQ(read_text(keychain, {"com.holbek.tavrin.tests", "missing", false}), std::nullopt);
}

}  // namespace
}  // namespace tavrin::keychain
