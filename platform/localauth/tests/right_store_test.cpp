// The right store's file and folder: the file reads back what was written for random rights,
// damaged files are refused, the folder is private and locked, and a failed save leaves nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "keychain/memory_keychain.h"
#include "platform/localauth/right_store.h"
#include "platform/localauth/service.h"

namespace tavrin::platform::localauth {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The process id keeps parallel runs apart, and the name keeps tests apart. Leftovers are deleted,
// but the folder itself is not created, so the store starts from nothing.
fs::path fresh_folder(const char* name) {
  fs::path folder = fs::temp_directory_path() / (std::string("la-store-") + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(folder);
  return folder;
}

TEST(RightsFileText, RandomFilesReadBackAsWritten) {
  std::mt19937 random(4242);
  const char* requirements[] = {"default", "biometry", "biometry-current-set", "biometry-with-fallback:default",
                                "biometry-with-fallback:device-passcode"};
  const std::string alphabet[] = {"a", "Z", "7", " ", "/", "\"", "\\", "\n", "é", "책", "🔒", "\t"};
  for (int round = 0; round < 150; ++round) {
    RightsFile file;
    // Sixteen equal bytes give 32 hex digits: round 10 writes "0a" sixteen times. The text must
    // not be empty, because the decoder refuses an empty store.
    file.store = to_hex(Bytes(16, static_cast<std::uint8_t>(round)));
    const int rights = static_cast<int>(random() % 5);
    for (int i = 0; i < rights; ++i) {
      StoredRight r;
      // The index in front keeps identifiers unique and not empty, both of which the decoder
      // demands. Without it two rights could draw the same characters.
      r.identifier = std::to_string(i) + ":";
      // Up to 11 pieces follow, among them quotes, backslashes, control characters and multi-byte
      // UTF-8, which the JSON text has to carry unharmed.
      for (unsigned n = random() % 12; n > 0; --n) r.identifier += alphabet[random() % std::size(alphabet)];
      r.item = to_hex(Bytes(16, static_cast<std::uint8_t>(random())));
      r.requirement = requirements[random() % std::size(requirements)];
      // Two 32-bit draws fill all 64 bits, so tags can be negative or too large for a double to
      // hold exactly.
      r.tag = static_cast<std::int64_t>((std::uint64_t{random()} << 32) | random());
      // Up to 69 random bytes, not a real key: the file format must carry them without judging
      // them.
      r.public_key = Bytes(random() % 70);
      for (auto& b : r.public_key) b = static_cast<std::uint8_t>(random());
      r.has_secret = random() % 2;
      // About half the rights have no enrolment, so both the null and the hex form are written.
      if (random() % 2) r.bound_enrolment = Bytes(32, static_cast<std::uint8_t>(random()));
      file.rights.push_back(std::move(r));
    }
    EXPECT_EQ(decode_rights_file(encode_rights_file(file)), file) << "seed 4242 round " << round;
  }
}

TEST(RightsFileText, DamagedFilesAreRefused) {
  const std::string good_right =
      R"({"identifier":"a","item":"01","requirement":"default","tag":1,"publicKey":"04","secret":false,"enrolment":null})";
  auto with_right = [](const std::string& right) { return R"({"format":1,"store":"s","rights":[)" + right + "]}"; };
  // The undamaged right must decode first; otherwise the refusals below could come from a mistake
  // in the sample itself.
  ASSERT_TRUE(decode_rights_file(with_right(good_right)));
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string r = good_right;
    // The text to replace must occur in the sample: find would otherwise give npos, and replace
    // would throw out_of_range.
    r.replace(r.find(from), from.size(), to);
    return with_right(r);
  };
  // The first rows damage the file around the rights, from empty text to a rights value that is no
  // array. The later rows each change a single thing in an otherwise good right, so the refusal
  // can be laid to that field.
  const std::string cases[] = {
      "",
      "{ not json",
      "[]",
      R"({"format":2,"store":"s","rights":[]})",
      R"({"format":1,"rights":[]})",
      R"({"format":1,"store":"","rights":[]})",
      R"({"format":1,"store":"s","rights":{}})",
      with_right(good_right + "," + good_right),  // the same identifier twice
      replaced(R"("tag":1)", R"("tag":"1")"),
      replaced(R"("publicKey":"04")", R"("publicKey":"0x")"),
      replaced(R"("requirement":"default")", R"("requirement":"face")"),
      replaced(R"("identifier":"a")", R"("identifier":"")"),
      replaced(R"("item":"01")", R"("item":"")"),
      replaced(R"("enrolment":null)", R"("enrolment":"zz")"),
      replaced(R"(,"secret":false)", ""),
  };
  for (const std::string& text : cases) EXPECT_EQ(decode_rights_file(text), std::nullopt) << text;
}

TEST(RightsFolder, WritesAPrivateFileInOneStepAndLocksOutOtherWriters) {
  const fs::path folder = fresh_folder("folder");
  {
    // Nothing has been written yet, so the first read finds no file and answers nothing. The
    // braces end the lock before the folder is opened again below; a holder still alive would
    // block that.
    RightsFolder locked(folder);
    EXPECT_EQ(locked.read(), std::nullopt);
    locked.write(RightsFile{"store", {}});
    EXPECT_EQ(locked.read(), (RightsFile{"store", {}}));
  }
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: 0700 for the folder
  // and 0600 for the file, the owner only.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder / "rights.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The temporary name must be gone once the write has finished.
  EXPECT_FALSE(fs::exists(folder / "rights.json.new"));

  // A second holder waits until the first lets go (the lock is per open file, so a thread shows it).
  auto first = std::make_unique<RightsFolder>(folder);
  std::atomic<bool> second_in{false};
  std::thread second([&] {
    RightsFolder again(folder);
    second_in = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(second_in.load());
  // Letting go has to come before the join, because the second thread can't finish while the first
  // holder keeps the lock.
  first.reset();
  second.join();
  EXPECT_TRUE(second_in.load());
  fs::remove_all(folder);
}

// A keychain whose n-th add fails, to see a save undo what it had stored before.
class FailingNthAdd final : public keychain::Keychain {
 public:
  explicit FailingNthAdd(int n) : n_(n) {}
  keychain::Status add(const keychain::GenericPassword& item, std::string_view data) override {
    // Failed adds are counted too, so exactly one add fails. With n = 2 the first is stored, the
    // second is refused, and the third and later ones go through.
    return ++adds_ == n_ ? keychain::Status::not_available : inner.add(item, data);
  }
  keychain::Status update(const keychain::GenericPassword& item, std::string_view data) override {
    return inner.update(item, data);
  }
  keychain::Status copy(const keychain::GenericPassword& item, std::string& data) override {
    return inner.copy(item, data);
  }
  keychain::Status remove(const keychain::GenericPassword& item) override { return inner.remove(item); }
  // Public so that a test can count what is really stored, past the failing wrapper.
  keychain::MemoryKeychain inner;

 private:
  int n_;
  int adds_ = 0;
};

// Waits for a store reply.
template <class T>
std::pair<std::optional<T>, std::optional<PlatformError>> wait_for(const std::function<void(Reply<T>)>& start) {
  // The promise can live on this stack frame because get() below blocks until the reply has come.
  // The reply must come once: none would hang the test, and a second would throw from set_value.
  std::promise<std::pair<std::optional<T>, std::optional<PlatformError>>> promise;
  start([&](std::optional<T> value, std::optional<PlatformError> error) {
    promise.set_value({std::move(value), std::move(error)});
  });
  return promise.get_future().get();
}

TEST(RightStore, ASaveThatFailsHalfwayLeavesNeitherItemNorEntry) {
  const fs::path folder = fresh_folder("halfway");
  Profile profile;
  profile.data_folder = folder;
  Service service(profile);
  FailingNthAdd keychain(2);  // the key goes in, the secret does not
  service.use_keychain(&keychain);
  auto right = std::make_shared<Right>(service, AuthenticationRequirement{});
  auto saved = wait_for<std::shared_ptr<PersistedRight>>([&](auto reply) {
    service.right_store()->save_right(right, "half", SecretBytes(std::string_view("pin")), reply);
  });
  ASSERT_TRUE(saved.second);
  EXPECT_EQ(saved.second->code, security_codes::not_available);
  // The first add had stored the key, so an empty keychain proves that the failed save removed it
  // again.
  EXPECT_EQ(keychain.inner.size(), 0u);
  auto found = wait_for<std::shared_ptr<PersistedRight>>(
      [&](auto reply) { service.right_store()->right_for_identifier("half", reply); });
  // The lookup checks the other half of the undo: the rights file must not list "half" either.
  EXPECT_EQ(found.second->code, security_codes::item_not_found);

  // The next save goes through completely, with the state and tag of the right it saved.
  right->set_tag(-42);
  // These are the third and fourth adds, past the one that fails, so the same service and keychain
  // can be used again.
  saved = wait_for<std::shared_ptr<PersistedRight>>([&](auto reply) {
    service.right_store()->save_right(right, "whole", SecretBytes(std::string_view("pin")), reply);
  });
  ASSERT_TRUE(saved.first);
  EXPECT_EQ((*saved.first)->tag(), -42);
  EXPECT_EQ((*saved.first)->identifier(), "whole");
  // One item for the key and one for the secret.
  EXPECT_EQ(keychain.inner.size(), 2u);
  fs::remove_all(folder);
}

TEST(RightStore, WithoutADataFolderItRefusesInsteadOfWritingSomewhere) {
  // A default profile names no data folder. The keychain works, so the io error must come from the
  // missing folder.
  Service service(Profile{});
  keychain::MemoryKeychain keychain;
  service.use_keychain(&keychain);
  auto found = wait_for<std::shared_ptr<PersistedRight>>(
      [&](auto reply) { service.right_store()->right_for_identifier("any", reply); });
  ASSERT_TRUE(found.second);
  EXPECT_EQ(found.second->code, security_codes::io);
}

TEST(Requirements, EncodeAndDecodeEachKind) {
  using Kind = AuthenticationRequirement::Kind;
  auto passcode = std::make_shared<const BiometryFallbackRequirement>(
      BiometryFallbackRequirement{BiometryFallbackRequirement::Kind::device_passcode});
  // The fallback kind appears both without a fallback object and with a passcode one, since the
  // two must stay distinct in the text.
  const AuthenticationRequirement kinds[] = {
      {Kind::platform_default, nullptr},
      {Kind::biometry, nullptr},
      {Kind::biometry_current_set, nullptr},
      {Kind::biometry_with_fallback, nullptr},
      {Kind::biometry_with_fallback, passcode},
  };
  for (const auto& r : kinds) {
    auto back = AuthenticationRequirement::decode(r.encode());
    ASSERT_TRUE(back) << r.encode();
    // Text and policy are compared, not the objects, because the fallback is held by pointer and a
    // decoded requirement need not share it.
    EXPECT_EQ(back->encode(), r.encode());
    EXPECT_EQ(back->policy(), r.policy());
  }
  // An unknown fallback and a capital letter are both refused, so the names must match exactly.
  EXPECT_EQ(AuthenticationRequirement::decode("biometry-with-fallback:face"), std::nullopt);
  EXPECT_EQ(AuthenticationRequirement::decode("Biometry"), std::nullopt);
}

}  // namespace
}  // namespace tavrin::platform::localauth
