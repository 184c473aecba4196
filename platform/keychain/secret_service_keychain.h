#pragma once
// The Keychain over the freedesktop Secret Service (libsecret): the user's default collection.

#include "keychain/keychain.h"

namespace tavrin::keychain {

/// Generic passwords as Secret Service items of one schema with the attributes service, account and
/// synchronizable. Item data travels over the session bus only; it is never logged.
class SecretServiceKeychain final : public Keychain {
 public:
  Status add(const GenericPassword& item, std::string_view data) override;
  Status update(const GenericPassword& item, std::string_view data) override;
  Status copy(const GenericPassword& item, std::string& data) override;
  Status remove(const GenericPassword& item) override;
};

}  // namespace tavrin::keychain
