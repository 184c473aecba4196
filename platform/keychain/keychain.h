#pragma once
// The Keychain stand-in: generic password items addressed by service, account and the
// synchronizable flag, with the platform's status codes for the outcomes callers tell apart.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::keychain {

/// Outcome of a Keychain call. The values are the platform's own status codes, so callers and
/// tests can compare them with the numbers the platform documents.
enum class Status : std::int32_t {
  success = 0,
  item_not_found = -25300,
  duplicate_item = -25299,
  /// Any other failure of the store (no service, locked, refused, I/O).
  not_available = -25291,
};

/// The identity of one generic password item; no other attribute is ever set.
struct GenericPassword {
  std::string service;
  std::string account;
  bool synchronizable = false;
};

/// A store of generic password items. Implementations are safe to call from any thread and never
/// write item data to plain files or logs.
class Keychain {
 public:
  virtual ~Keychain() = default;
  /// Adds the item with `data`; `duplicate_item` when it already exists (nothing changes then).
  virtual Status add(const GenericPassword& item, std::string_view data) = 0;
  /// Replaces the data of an existing item; `item_not_found` when there is none.
  virtual Status update(const GenericPassword& item, std::string_view data) = 0;
  /// Copies the item's data into `data`; `item_not_found` when there is none.
  virtual Status copy(const GenericPassword& item, std::string& data) = 0;
  /// Deletes the item; `item_not_found` when there was none.
  virtual Status remove(const GenericPassword& item) = 0;
};

/// Adds the item, or replaces its data when it already exists. A failure leaves the old item as it was.
Status store(Keychain& keychain, const GenericPassword& item, std::string_view data);

/// The item's data as text; nullopt when there is no such item. Throws std::runtime_error with
/// "Secure storage unavailable" when the store fails and "Invalid secure data" when the bytes are not UTF-8.
std::optional<std::string> read_text(Keychain& keychain, const GenericPassword& item);

/// Deletes the item; an item that is already gone is not an error. Throws std::runtime_error with
/// "Secure storage unavailable" when the store fails.
void remove_if_present(Keychain& keychain, const GenericPassword& item);

/// The Keychain of this machine: the user's Secret Service (default collection).
Keychain& system_keychain();

}  // namespace tavrin::keychain
