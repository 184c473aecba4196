#pragma once
// The shared right store: rights saved under identifiers in a file under the profile's data folder,
// each with a private key and optionally a secret that live only in the keychain.

#include <memory>
#include <optional>
#include <string>

#include "platform/localauth/bytes.h"
#include "platform/localauth/keys.h"
#include "platform/localauth/reply.h"
#include "platform/localauth/right.h"
#include "platform/localauth/rights_file.h"

namespace tavrin::platform::localauth {

class RightStore;

/// A right as the store keeps it: it authorizes like any right and in addition carries a private
/// key and a secret, usable while it is authorized.
class PersistedRight final : public Right, public KeyHolder {
 public:
  PersistedRight(Computer& computer, std::shared_ptr<RightStore> store, std::string store_name, StoredRight stored,
                 RightState state);

  const std::string& identifier() const { return stored_.identifier; }
  /// The public point of the right's key.
  const Bytes& public_key() const override { return stored_.public_key; }
  /// A new object for the right's private key.
  std::shared_ptr<PrivateKey> key();
  /// A new object for the right's secret.
  std::shared_ptr<Secret> secret();

  /// The private key's DER form, read from the keychain; throws `PlatformFailure`.
  SecretBytes load_private_key() const override;
  /// The secret, read from the keychain; throws `PlatformFailure` (not found when the right was
  /// saved without one).
  SecretBytes load_secret() const override;
  /// The refusal of a key or secret operation on a right that is not authorized, if it is not.
  std::optional<PlatformError> require_authorized() const override;

 private:
  friend class RightStore;
  std::shared_ptr<PersistedRight> self();
  std::shared_ptr<RightStore> store_;
  std::string store_name_;
  StoredRight stored_;
};

/// The store. Every operation runs on the platform's executor and answers through its reply;
/// processes of one profile share the file under a lock.
class RightStore : public std::enable_shared_from_this<RightStore> {
 public:
  explicit RightStore(Computer& computer) : computer_(computer) {}

  /// The right saved under `identifier`, in the unknown state; not found when there is none.
  void right_for_identifier(std::string identifier, Reply<std::shared_ptr<PersistedRight>> done);
  /// Saves `right` under `identifier` with a new key and, when given, `secret`; an identifier in
  /// use is a duplicate. The persisted right answered has the right's state and tag.
  void save_right(std::shared_ptr<Right> right, std::string identifier, std::optional<SecretBytes> secret,
                  Reply<std::shared_ptr<PersistedRight>> done);
  /// Removes `right` (not found when it is no longer stored), with its key and secret.
  void remove_right(std::shared_ptr<PersistedRight> right, Reply<Nothing> done);
  /// Removes the right saved under `identifier`, with its key and secret.
  void remove_right_for_identifier(std::string identifier, Reply<Nothing> done);
  /// Removes every right of the store.
  void remove_all_rights(Reply<Nothing> done);

 private:
  friend class PersistedRight;
  template <class T, class Body>
  void run(Reply<T> done, Body body);
  std::shared_ptr<PersistedRight> restore(const std::string& store_name, const StoredRight& stored, RightState state);
  void remove_where(Reply<Nothing> done, std::function<bool(const StoredRight&)> match, bool must_match);
  SecretBytes load_item(const std::string& store_name, const StoredRight& stored, const char* part) const;

  Computer& computer_;
};

}  // namespace tavrin::platform::localauth
