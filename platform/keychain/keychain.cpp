/*
 * Builds store, read and delete helpers on the Keychain interface, turning the expected statuses
 * into ordinary results; store hands other statuses back, while the other two throw.
 */
#include "keychain/keychain.h"

#include <stdexcept>

#include "text/utf8.h"

namespace tavrin::keychain {

Status store(Keychain& keychain, const GenericPassword& item, std::string_view data) {
  Status status = keychain.add(item, data);
  // Only duplicate_item leads to an update; any other failure of the add, such as not_available,
  // goes straight back to the caller.
  if (status == Status::duplicate_item) status = keychain.update(item, data);
  return status;
}

std::optional<std::string> read_text(Keychain& keychain, const GenericPassword& item) {
  std::string data;
  const Status status = keychain.copy(item, data);
  if (status == Status::item_not_found) return std::nullopt;
  if (status != Status::success) throw std::runtime_error("Secure storage unavailable");
  if (!text::is_valid_utf8(data)) throw std::runtime_error("Invalid secure data");
  return data;
}

void remove_if_present(Keychain& keychain, const GenericPassword& item) {
  const Status status = keychain.remove(item);
  if (status != Status::success && status != Status::item_not_found)
    throw std::runtime_error("Secure storage unavailable");
}

}  // namespace tavrin::keychain
