#pragma once
// A CloudKit container of the emulated service: account state and the private database.

#include <string>

#include "cloudkit/database.h"
#include "cloudkit/settings.h"

namespace tavrin::platform::cloudkit {

/// A container identified by its identifier. Making one does no work; every call reads the
/// current settings, so nothing is remembered between requests.
class Container {
 public:
  explicit Container(std::string identifier);

  /// The state of the signed-in account (available unless a test scripted another).
  AccountStatus account_status() const;
  /// The identifier of the account's user record.
  RecordID user_record_id() const;
  /// The container's private database for the signed-in account.
  Database private_database() const;

  const std::string& identifier() const { return identifier_; }

 private:
  std::string identifier_;
};

}  // namespace tavrin::platform::cloudkit
