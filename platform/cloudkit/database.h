#pragma once
// The emulated private database of one container and one account: a SQLite file shared by
// every instance of the program run by that account, so separate profiles sync through it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cloudkit/record.h"
#include "cloudkit/server_change_token.h"

namespace tavrin::platform::cloudkit {

/// Largest asset the service stores: 25 MiB.
inline constexpr std::size_t kMaxAssetBytes = 26'214'400;
/// Most records one modify operation may save and delete together.
inline constexpr std::size_t kMaxBatchItems = 100;

/// How an operation runs. The request time-out bounds how long it waits for another writer.
struct OperationConfiguration {
  int quality_of_service = -1;
  double timeout_interval_for_request = 60.0;
  double timeout_interval_for_resource = 604'800.0;
};

/// Most entries one zone change fetch hands out.
inline constexpr std::size_t kMaxChangeResults = 200;

/// What a zone change fetch asks for: where to start, how many entries at most (0, or more than
/// the service's maximum of 200: 200) and which fields to load (absent: all).
struct ZoneChangesConfiguration {
  std::optional<ServerChangeToken> previous_server_change_token;
  std::size_t results_limit = 0;
  std::optional<std::vector<std::string>> desired_keys;
};

/// One batch of a zone's change feed, in the order the changes were made. Each record appears
/// once, in its latest version; `server_change_token` is where the next fetch continues.
struct ZoneChanges {
  std::vector<Record> changed_records;
  std::vector<RecordID> deleted_record_ids;
  std::optional<ServerChangeToken> server_change_token;
  bool more_coming = false;
};

/// What a modify operation saved (with fresh change tags and dates) and deleted.
struct ModifyResult {
  std::vector<Record> saved_records;
  std::vector<RecordID> deleted_record_ids;
};

/// Handle on the private database file; each call opens its own connection, so handles keep
/// no state and any number of them, in any process, may work at once.
class Database {
 public:
  explicit Database(std::filesystem::path file);

  /// Creates the zone unless it exists; answers the zone's identifier.
  ZoneID save_zone(const ZoneID& zone, const OperationConfiguration& configuration = {});

  /// The server copy of a record with all its fields; assets come as downloaded files.
  /// Fails with "unknown item" when there is none.
  Record fetch_record(const RecordID& id, const OperationConfiguration& configuration = {});

  /// Saves and deletes atomically, saving a record only if the server copy is unchanged: a
  /// record whose change tag is stale, missing for an existing record, or present for a gone
  /// record fails with "server record changed", every other item with "batch request failed",
  /// all inside a partial failure, and nothing is written. Deleting a missing record succeeds.
  ModifyResult modify_records(const std::vector<Record>& records_to_save,
                              const std::vector<RecordID>& record_ids_to_delete,
                              const OperationConfiguration& configuration = {});

  /// One batch of the zone's changes after the given token. A token of an earlier history
  /// epoch or of another zone fails with "change token expired".
  ZoneChanges fetch_zone_changes(const ZoneID& zone, const ZoneChangesConfiguration& changes,
                                 const OperationConfiguration& configuration = {});

  /// Forgets the history of deletions and starts a new epoch, as the service does when it
  /// compacts its history: every change token handed out before becomes expired.
  void reset_change_history();

  /// The record name of the account's user record, made when the file was created.
  std::string user_record_name();

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace tavrin::platform::cloudkit
