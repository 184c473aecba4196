/*
 * Answers account questions from the settings as they stand at each call, and opens the private
 * database on the file that belongs to the identifier.
 */
#include "cloudkit/container.h"

#include "cloudkit/cloudkit_error.h"

namespace tavrin::platform::cloudkit {

Container::Container(std::string identifier) : identifier_(std::move(identifier)) {}

AccountStatus Container::account_status() const {
  raise_injected_fault("accountStatus");
  return scripted_account_status().value_or(AccountStatus::Available);
}

RecordID Container::user_record_id() const {
  raise_injected_fault("userRecordID");
  // Tested before the database is touched, because asking it for the name would create the store
  // file even with no account available.
  if (scripted_account_status().value_or(AccountStatus::Available) != AccountStatus::Available) {
    throw CloudKitError(ErrorCode::NotAuthenticated);
  }
  return RecordID{private_database().user_record_name(), ZoneID{"_defaultZone"}};
}

Database Container::private_database() const { return Database(database_file(identifier_)); }

}  // namespace tavrin::platform::cloudkit
