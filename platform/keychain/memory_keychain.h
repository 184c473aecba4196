#pragma once
// An in-memory Keychain for unit tests: same status semantics as the real one, plus faults that a
// test switches on per operation.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "keychain/keychain.h"

namespace tavrin::keychain {

/// A Keychain kept in process memory. Items vanish with the object; nothing touches the disk.
class MemoryKeychain final : public Keychain {
 public:
  /// The operations a fault can be attached to.
  enum class Operation { add, update, copy, remove };

  Status add(const GenericPassword& item, std::string_view data) override;
  Status update(const GenericPassword& item, std::string_view data) override;
  Status copy(const GenericPassword& item, std::string& data) override;
  Status remove(const GenericPassword& item) override;

  /// Makes every later call of `operation` answer `status` without touching the items, until
  /// `clear_faults`. A fault of `success` makes the call claim success and do nothing.
  void inject(Operation operation, Status status);
  /// Removes every injected fault.
  void clear_faults();
  /// Number of items held, for tests that check that nothing was written.
  std::size_t size() const;

 private:
  using Key = std::tuple<std::string, std::string, bool>;
  static Key key_of(const GenericPassword& item);
  std::optional<Status> fault(Operation operation) const;

  mutable std::mutex mutex_;
  std::map<Key, std::string> items_;
  std::map<Operation, Status> faults_;
};

}  // namespace tavrin::keychain
