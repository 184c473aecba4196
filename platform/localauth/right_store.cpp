/*
 * Keeps saved rights in two places: entries in one file, keys and secrets in the keychain under
 * account names derived from the entry. Each store operation goes through run, which works on the
 * executor and lets a thrown PlatformFailure become the error reply. Saving and removing order
 * their steps so that an entry is written after its items and dropped before them. A restored
 * right holds the store and reads its key or secret from the keychain on demand.
 */
#include "platform/localauth/right_store.h"

#include <algorithm>
#include <utility>

#include "keychain/keychain.h"
#include "platform/localauth/ec_key.h"
#include "text/utf8.h"

namespace tavrin::platform::localauth {
namespace {

// Every store's keychain items share this service; the account names the store, the save and the part.
constexpr const char* kKeychainService = "com.holbek.tavrin.local-authentication";
constexpr const char* kKeyPart = "key";
constexpr const char* kSecretPart = "secret";
constexpr std::size_t kIdBytes = 16;

// Store "ab" and item "12" give the accounts "ab/12/key" and "ab/12/secret". The identifier is not
// part of them, so saving under it again uses new names.
keychain::GenericPassword item_of(const std::string& store_name, const StoredRight& stored, const char* part) {
  return {kKeychainService, store_name + "/" + stored.item + "/" + part, false};
}

[[noreturn]] void not_found() {
  throw PlatformFailure(PlatformError{security_codes::item_not_found, "No right is stored under the identifier."});
}

[[noreturn]] void keychain_failure(keychain::Status status) {
  if (status == keychain::Status::item_not_found)
    throw PlatformFailure(PlatformError{security_codes::item_not_found, "The right's key or secret is no longer stored."});
  throw PlatformFailure(platform_error(security_codes::not_available));
}

// Removes what a right keeps in the keychain. Nothing left is reachable once its entry is gone,
// so a failure here loses nothing and is not reported.
void forget_items(keychain::Keychain& keychain, const std::string& store_name, const StoredRight& stored) {
  keychain.remove(item_of(store_name, stored, kKeyPart));
  if (stored.has_secret) keychain.remove(item_of(store_name, stored, kSecretPart));
}

}  // namespace

// The base is built before the members, so `stored` is still whole when Right reads it and is
// moved from only afterwards.
PersistedRight::PersistedRight(Computer& computer, std::shared_ptr<RightStore> store, std::string store_name,
                               StoredRight stored, RightState state)
    : Right(computer, *AuthenticationRequirement::decode(stored.requirement), stored.bound_enrolment, state,
            stored.tag),
      store_(std::move(store)),
      store_name_(std::move(store_name)),
      stored_(std::move(stored)) {}

// shared_from_this yields a pointer to Right, hence the cast. It works only once a shared_ptr owns
// the object, so not in the constructor.
std::shared_ptr<PersistedRight> PersistedRight::self() {
  return std::static_pointer_cast<PersistedRight>(shared_from_this());
}

std::shared_ptr<PrivateKey> PersistedRight::key() { return std::make_shared<PrivateKey>(computer(), self()); }

std::shared_ptr<Secret> PersistedRight::secret() { return std::make_shared<Secret>(computer(), self()); }

SecretBytes PersistedRight::load_private_key() const { return store_->load_item(store_name_, stored_, kKeyPart); }

SecretBytes PersistedRight::load_secret() const {
  if (!stored_.has_secret)
    throw PlatformFailure(PlatformError{security_codes::item_not_found, "The right was saved without a secret."});
  return store_->load_item(store_name_, stored_, kSecretPart);
}

// A right looked up in the store starts as unknown and is refused here until authorize succeeds.
std::optional<PlatformError> PersistedRight::require_authorized() const {
  if (state() == RightState::authorized) return std::nullopt;
  return PlatformError{codes::authentication_failed, "The right is not authorized."};
}

// Runs `body` on the executor with the store's folder locked against other processes.
template <class T, class Body>
void RightStore::run(Reply<T> done, Body body) {
  // The task holds the store, which keeps the raw `this` captured by the bodies valid while they
  // run.
  auto self = shared_from_this();
  answer_on(computer_.executor(), std::move(done), [self, body = std::move(body)]() mutable {
    const std::filesystem::path data = self->computer_.data_folder();
    if (data.empty()) throw PlatformFailure(PlatformError{security_codes::io, "The right store has no data folder."});
    RightsFolder folder(data / "local-authentication");
    // The folder is destroyed on return, before answer_on calls the reply.
    return body(folder);
  });
}

std::shared_ptr<PersistedRight> RightStore::restore(const std::string& store_name, const StoredRight& stored,
                                                    RightState state) {
  return std::make_shared<PersistedRight>(computer_, shared_from_this(), store_name, stored, state);
}

SecretBytes RightStore::load_item(const std::string& store_name, const StoredRight& stored, const char* part) const {
  std::string data;
  const keychain::Status status = computer_.keychain().copy(item_of(store_name, stored, part), data);
  SecretBytes bytes(data);
  // Wiped before the status is examined, so the plain copy is cleared on failure too.
  wipe_memory(data.data(), data.size());
  if (status != keychain::Status::success) keychain_failure(status);
  return bytes;
}

void RightStore::right_for_identifier(std::string identifier, Reply<std::shared_ptr<PersistedRight>> done) {
  run(std::move(done), [this, identifier](RightsFolder& folder) {
    const auto file = folder.read();
    const StoredRight* stored = file ? file->find(identifier) : nullptr;
    if (stored == nullptr) not_found();
    return restore(file->store, *stored, RightState::unknown);
  });
}

void RightStore::save_right(std::shared_ptr<Right> right, std::string identifier, std::optional<SecretBytes> secret,
                            Reply<std::shared_ptr<PersistedRight>> done) {
  // Shared so that the task stays copyable; the bytes are still wiped when the last owner goes.
  auto kept = std::make_shared<std::optional<SecretBytes>>(std::move(secret));
  run(std::move(done), [this, right, identifier, kept](RightsFolder& folder) {
    if (!text::is_valid_utf8(identifier))
      throw PlatformFailure(PlatformError{security_codes::param, "The identifier is not valid UTF-8 text."});
    // The first save makes up the store's name; later saves keep the one in the file, since the
    // account names start with it.
    RightsFile file = folder.read().value_or(RightsFile{ec::random_hex(kIdBytes), {}});
    if (file.find(identifier) != nullptr)
      throw PlatformFailure(PlatformError{security_codes::duplicate_item, "A right is already stored under the identifier."});
    ec::KeyPair pair = ec::generate();
    // A secret that is given but empty still counts as one. The enrolled set is the one the right
    // was bound to, not the set at the time of saving.
    StoredRight stored{identifier,         ec::random_hex(kIdBytes), right->requirement().encode(), right->tag(),
                       pair.public_point, kept->has_value(),        right->bound_enrolment()};
    // The keychain items come first and the file entry last, so a failure halfway never leaves an
    // entry whose key is missing.
    keychain::Keychain& keychain = computer_.keychain();
    keychain::Status status = keychain.add(item_of(file.store, stored, kKeyPart), pair.private_der.view());
    if (status == keychain::Status::success && kept->has_value())
      status = keychain.add(item_of(file.store, stored, kSecretPart), (*kept)->view());
    if (status != keychain::Status::success) {
      // The key may already be in the keychain when adding the secret fails, so both parts are
      // removed.
      forget_items(keychain, file.store, stored);
      keychain_failure(status);
    }
    file.rights.push_back(stored);
    try {
      folder.write(file);
    } catch (...) {
      // No entry names the new items, so they are removed before the error goes on to the reply.
      forget_items(keychain, file.store, stored);
      throw;
    }
    // Saving an authorized right gives a persisted one that is authorized at once.
    return restore(file.store, stored, right->state());
  });
}

void RightStore::remove_where(Reply<Nothing> done, std::function<bool(const StoredRight&)> match, bool must_match) {
  run(std::move(done), [this, match, must_match](RightsFolder& folder) {
    auto file = folder.read();
    std::vector<StoredRight> gone;
    if (file) {
      // Kept entries move to the front in their old order: with A, B, C and B matching, the list
      // becomes A, C, B and `keep` points at B. `gone` takes a copy of B, because its items are
      // removed after the erase.
      auto keep = std::stable_partition(file->rights.begin(), file->rights.end(),
                                        [&](const StoredRight& r) { return !match(r); });
      gone.assign(keep, file->rights.end());
      file->rights.erase(keep, file->rights.end());
    }
    // Thrown before the write, so the file stays as it was. With must_match false, a missing file
    // or an empty list counts as success and nothing is written.
    if (must_match && gone.empty()) not_found();
    // The entries go first: a right whose entry is gone can no longer reach its items.
    if (!gone.empty()) folder.write(*file);
    for (const StoredRight& r : gone) forget_items(computer_.keychain(), file->store, r);
    return Nothing{};
  });
}

// After a right is removed and saved again under the same identifier, removing it through the old
// object answers not found and leaves the new save alone.
void RightStore::remove_right(std::shared_ptr<PersistedRight> right, Reply<Nothing> done) {
  // Every save names its items anew, so the item names exactly this save of the right.
  remove_where(std::move(done), [item = right->stored_.item](const StoredRight& r) { return r.item == item; }, true);
}

void RightStore::remove_right_for_identifier(std::string identifier, Reply<Nothing> done) {
  remove_where(std::move(done), [identifier](const StoredRight& r) { return r.identifier == identifier; }, true);
}

// The file is written back with its store name and an empty list, so later saves keep that name.
void RightStore::remove_all_rights(Reply<Nothing> done) {
  remove_where(std::move(done), [](const StoredRight&) { return true; }, false);
}

}  // namespace tavrin::platform::localauth
