#pragma once
// Where the emulated service keeps its data and which modes tests switched on. Everything here
// is read from the environment at the moment of each call, so nothing is cached between requests.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::platform::cloudkit {

/// The account states the service reports; the numbers are the service's own.
enum class AccountStatus : int {
  CouldNotDetermine = 0,
  Available = 1,
  Restricted = 2,
  NoAccount = 3,
  TemporarilyUnavailable = 4,
};

/// Folder of all database files: $TAVRIN_CLOUDKIT_DIR, else "tavrin-cloudkit" under the user's
/// data directory ($XDG_DATA_HOME, else ~/.local/share). Profiles do not change it, so every
/// instance of one user shares the same files.
std::filesystem::path database_directory();

/// Name of the signed-in account: $TAVRIN_CLOUDKIT_USER, else the login name of the process.
std::string account_user();

/// The database file of one container for the signed-in account. Both names are escaped so
/// that no identifier can leave the folder.
std::filesystem::path database_file(const std::string& container_identifier);

/// The account status a test scripted with $TAVRIN_CLOUDKIT_ACCOUNT_STATUS ("available",
/// "restricted", "noAccount", "temporarilyUnavailable", "couldNotDetermine"); test builds only,
/// absent otherwise.
std::optional<AccountStatus> scripted_account_status();

/// Throws the failure a test injected for `operation` with $TAVRIN_CLOUDKIT_FAULTS, a comma
/// separated list of "operation=code" or "operation=code@retryAfterSeconds" ("*" matches every
/// operation). Test builds only; does nothing otherwise.
void raise_injected_fault(std::string_view operation);

}  // namespace tavrin::platform::cloudkit
