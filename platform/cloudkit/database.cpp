/*
 * Keeps zones, records, fields and deletions in one SQLite file and answers each operation from
 * it. Operations that take a configuration try the injected fault first, then the account, and
 * only then open a connection and start a transaction: an immediate one to write, a plain one to
 * read a single consistent state. Saves and deletions draw positions from one counter, and a
 * change fetch replays what lies beyond the position in the caller's token. The token also carries
 * the epoch, which a history reset replaces so that older tokens stop matching.
 */
#include "cloudkit/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <system_error>

#include "cloudkit/cloudkit_error.h"
#include "cloudkit/settings.h"
#include "cloudkit/sqlite.h"

namespace tavrin::platform::cloudkit {
namespace {

using internal::Connection;
using internal::Statement;
using internal::Transaction;

// Stored in SQLite's user_version, which is 0 in a new file, so this must not be 0. Raising it
// makes open_store run its setup block again on existing files: tables already there stay as they
// are, while the user record name, the epoch and the position are overwritten.
constexpr int kSchemaVersion = 1;

// Records carry a feed position ("seq") renewed on every save; a deletion leaves a tombstone with
// its own position. Positions come from one counter in meta, so the feed is ordered across zones.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS zones(name TEXT PRIMARY KEY, created REAL NOT NULL);
CREATE TABLE IF NOT EXISTS records(
  zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, change_tag TEXT NOT NULL,
  created REAL NOT NULL, modified REAL NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY(zone, name));
CREATE INDEX IF NOT EXISTS records_by_seq ON records(zone, seq);
CREATE TABLE IF NOT EXISTS fields(
  zone TEXT NOT NULL, record TEXT NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL, value,
  PRIMARY KEY(zone, record, name));
CREATE TABLE IF NOT EXISTS tombstones(
  zone TEXT NOT NULL, name TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY(zone, name));
CREATE INDEX IF NOT EXISTS tombstones_by_seq ON tombstones(zone, seq);
)sql";

// Gives two digits per byte, high half first: the byte 0xA7 becomes "a7", and random_hex(8) is 16
// characters long.
std::string random_hex(std::size_t bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto byte = device() & 0xFF;
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
  }
  return out;
}

Date now() {
  // The service keeps dates to the millisecond.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // Dividing by 1000.0 keeps the milliseconds: 1500 becomes 1.5, where a whole-number division
  // would give 1.
  return Date{static_cast<double>(ms.count()) / 1000.0};
}

void require_account() {
  const auto status = scripted_account_status().value_or(AccountStatus::Available);
  if (status != AccountStatus::Available) throw CloudKitError(ErrorCode::NotAuthenticated);
}

// Needs no connection, so callers can refuse a zone before the store is opened. The owner is
// tested first: a nameless zone of another owner fails with the permission error.
void require_own_zone(const ZoneID& zone) {
  if (zone.owner_name != kCurrentUserDefaultName) throw CloudKitError(ErrorCode::PermissionFailure);
  if (zone.zone_name.empty()) throw CloudKitError(ErrorCode::InvalidArguments, "A zone needs a name.");
}

// A missing key is an error and not an empty answer, since open_store writes the three keys in the
// same transaction as the schema version.
std::string meta(Connection& db, const char* key) {
  Statement query(db, "SELECT value FROM meta WHERE key = ?");
  query.bind(1, std::string_view(key));
  if (!query.step()) throw CloudKitError(ErrorCode::InternalError, "CloudKit storage is missing its metadata.");
  return query.text(0);
}

void set_meta(Connection& db, const char* key, const std::string& value) {
  Statement(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)").bind(1, std::string_view(key)).bind(2, value).run();
}

// Reading and writing the counter are two statements, so the caller must already hold the write
// transaction; otherwise two processes could take the same position. The counter starts at 0 and
// the first position handed out is 1, which lets a fetch without a token start after 0 and miss
// nothing.
std::int64_t next_position(Connection& db) {
  const std::int64_t position = std::stoll(meta(db, "position")) + 1;
  set_meta(db, "position", std::to_string(position));
  return position;
}

// Opens the file, switches it to WAL (readers never wait for a writer) and creates the schema
// once. Several processes may do this at the same moment; the immediate transaction and the
// second look at the version keep the first one's work.
Connection open_store(const std::filesystem::path& file, const OperationConfiguration& configuration) {
  // The folder holds the account's private library: only its owner may enter it.
  std::error_code error;
  // True only when the folder was made by this call, so the permissions of a folder that already
  // existed are left alone. Both calls report through the same error, tested once below.
  if (std::filesystem::create_directories(file.parent_path(), error)) {
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  }
  if (error) throw CloudKitError(ErrorCode::InternalError, "Cannot create the CloudKit folder: " + error.message());
  Connection db(file, configuration.timeout_interval_for_request);
  // Has to come before the transaction, because SQLite cannot switch to WAL inside one.
  db.exec_waiting_for_locks("PRAGMA journal_mode=WAL");
  auto version = [&db] {
    Statement query(db, "PRAGMA user_version");
    query.step();
    return query.integer(0);
  };
  // This first look takes no write lock, so opening a finished store does not queue behind a
  // writer.
  if (version() == kSchemaVersion) return db;
  Transaction transaction(db, true);
  // Without this test, a process that waited for the lock while another did the setup would
  // replace the user record name and epoch and put the position back to 0.
  if (version() != kSchemaVersion) {
    db.exec(kSchema);
    set_meta(db, "user_record_name", "_" + random_hex(16));
    set_meta(db, "epoch", random_hex(8));
    set_meta(db, "position", "0");
    db.exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
  }
  transaction.commit();
  return db;
}

bool zone_exists(Connection& db, const std::string& zone) {
  Statement query(db, "SELECT 1 FROM zones WHERE name = ?");
  query.bind(1, zone);
  return query.step();
}

// Writes a downloaded asset to a new private file in the temporary folder.
std::filesystem::path download_to_file(const std::vector<std::uint8_t>& bytes) {
  auto path = std::filesystem::temp_directory_path() / ("tavrin-cloudkit-download-" + random_hex(16));
  // O_EXCL makes the call fail if the name is already taken, so an existing file or link is never
  // written through; mode 0600 keeps other users out.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw CloudKitError(ErrorCode::InternalError, "Cannot store a downloaded asset.");
  std::size_t written = 0;
  // One write may take fewer bytes than offered: if 600 of 1000 are taken, the next round offers
  // 400 from offset 600. An error ends the loop and shows in the size test below. Empty input
  // skips the loop and leaves an empty file.
  while (written < bytes.size()) {
    const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // No Asset owns the file yet, so a partial one has to be removed here.
  if (written < bytes.size()) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw CloudKitError(ErrorCode::InternalError, "Cannot store a downloaded asset.");
  }
  return path;
}

// Expects the value in column 1, where both field queries of load_record put it. The stored kind
// picks the type because the column alone cannot: dates and doubles are both reals, bytes and
// assets both blobs. Any kind not named here is taken for an asset and written to a temporary
// file.
FieldValue read_field(const Statement& row, const std::string& kind) {
  if (kind == "string") return row.text(1);
  if (kind == "int") return row.integer(1);
  if (kind == "double") return row.real(1);
  if (kind == "date") return Date{row.real(1)};
  if (kind == "bytes") return row.blob(1);
  return Asset::downloaded(download_to_file(row.blob(1)));
}

// Loads a stored record; absent when there is none. With `keys`, only those fields are loaded.
std::optional<Record> load_record(Connection& db, const RecordID& id,
                                  const std::optional<std::vector<std::string>>& keys) {
  Statement head(db, "SELECT type, change_tag, created, modified FROM records WHERE zone = ? AND name = ?");
  head.bind(1, id.zone.zone_name).bind(2, id.record_name);
  if (!head.step()) return std::nullopt;
  Record record(head.text(0), id);
  record.set_system_fields(head.text(1), Date{head.real(2)}, Date{head.real(3)});
  if (!keys) {
    Statement fields(db, "SELECT name, value, kind FROM fields WHERE zone = ? AND record = ?");
    fields.bind(1, id.zone.zone_name).bind(2, id.record_name);
    while (fields.step()) record.set(fields.text(0), read_field(fields, fields.text(2)));
    return record;
  }
  // Asked-for fields are read one by one: SQLite reads a row whole, and a feed that wants two
  // small fields must not pull every asset of the record out of the file.
  Statement field(db, "SELECT name, value, kind FROM fields WHERE zone = ? AND record = ? AND name = ?");
  // An empty list yields a record with system fields only, and a key the record lacks is passed
  // over without an error.
  for (const auto& key : *keys) {
    field.bind(1, id.zone.zone_name).bind(2, id.record_name).bind(3, key);
    if (field.step()) record.set(key, read_field(field, field.text(2)));
    // SQLite refuses new bindings on a statement that has been stepped until it is reset.
    field.reset();
  }
  return record;
}

// A record's fields as they will be stored; asset files are read before any lock is taken.
struct PreparedField {
  std::string name;
  std::string kind;
  FieldValue value;  // assets hold their bytes as Bytes
};

// An asset without a path and a file that cannot be opened give the same error. The bytes are
// copied into memory, so later changes to the file do not affect the save.
std::vector<std::uint8_t> read_asset_file(const Asset& asset) {
  if (!asset.file_url()) throw CloudKitError(ErrorCode::AssetFileNotFound);
  std::ifstream in(*asset.file_url(), std::ios::binary);
  if (!in) throw CloudKitError(ErrorCode::AssetFileNotFound);
  std::vector<std::uint8_t> bytes;
  char buffer[65536];
  // The last read usually comes up short and fails while still delivering bytes, so the count is
  // tested too. A file of 70000 bytes gives 65536, then 4464 from a failed read, then 0, which
  // ends the loop. Testing the size in each round stops an oversized file at most one buffer past
  // the limit.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > kMaxAssetBytes) throw CloudKitError(ErrorCode::LimitExceeded, "An asset is larger than 25 MiB.");
  }
  // Tells a real read error from the plain end of the file, which also stops the loop.
  if (in.bad()) throw CloudKitError(ErrorCode::AssetFileModified);
  return bytes;
}

// The kind names must match those in read_field, or a value would come back as an asset.
std::vector<PreparedField> prepare_fields(const Record& record) {
  std::vector<PreparedField> prepared;
  for (const auto& name : record.all_keys()) {
    // The name comes from the same record's all_keys, so the pointer is not null.
    const FieldValue& value = *record.get(name);
    std::string kind;
    FieldValue stored = value;
    if (std::holds_alternative<std::string>(value)) kind = "string";
    else if (std::holds_alternative<std::int64_t>(value)) kind = "int";
    else if (std::holds_alternative<double>(value)) kind = "double";
    else if (std::holds_alternative<Date>(value)) kind = "date";
    else if (std::holds_alternative<Bytes>(value)) kind = "bytes";
    else {
      // From here on only the kind tells an asset from plain bytes, as the value itself becomes
      // Bytes.
      kind = "asset";
      stored = read_asset_file(std::get<Asset>(value));
    }
    prepared.push_back({name, kind, std::move(stored)});
  }
  return prepared;
}

// Has no branch for Asset: prepare_fields has already turned assets into Bytes, and an Asset
// passed in here would bind nothing.
void bind_field(Statement& insert, int index, const FieldValue& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) insert.bind(index, std::string_view(v));
        else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) insert.bind(index, v);
        else if constexpr (std::is_same_v<T, Date>) insert.bind(index, v.seconds_since_1970);
        else if constexpr (std::is_same_v<T, Bytes>) insert.bind_blob(index, v);
      },
      value);
}

// What a save is checked against, plus the creation date that write_record carries over.
struct ServerVersion {
  std::string type;
  std::string change_tag;
  double created;
};

std::optional<ServerVersion> server_version(Connection& db, const RecordID& id) {
  Statement query(db, "SELECT type, change_tag, created FROM records WHERE zone = ? AND name = ?");
  query.bind(1, id.zone.zone_name).bind(2, id.record_name);
  if (!query.step()) return std::nullopt;
  return ServerVersion{query.text(0), query.text(1), query.real(2)};
}

// The failure of one item of a batch checked against the server, or null when it may be written.
std::exception_ptr check_save(Connection& db, const Record& record) {
  // Errors are caught and returned, so that modify_records can go on to the other items and report
  // all failures together.
  try {
    require_own_zone(record.record_id().zone);
    if (!zone_exists(db, record.record_id().zone.zone_name)) throw CloudKitError(ErrorCode::ZoneNotFound);
    const auto server = server_version(db, record.record_id());
    const auto& tag = record.change_tag();
    // With "a1" on the server, only a record tagged "a1" passes; "b2" or no tag fails. With
    // nothing on the server, an untagged record is new and passes, while a tagged one copies a
    // version that is gone and fails.
    if (server ? (!tag || *tag != server->change_tag) : tag.has_value()) {
      throw CloudKitError(ErrorCode::ServerRecordChanged);
    }
    if (server && server->type != record.record_type()) {
      throw CloudKitError(ErrorCode::InvalidArguments, "A record cannot change its type.");
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Must run inside the write transaction that held check_save, since it overwrites whatever is
// stored. The fresh tag makes every earlier copy of the record stale, and the creation date of an
// existing record is kept.
void write_record(Connection& db, Record& record, const std::vector<PreparedField>& fields) {
  const auto& id = record.record_id();
  const auto server = server_version(db, id);
  const Date modified = now();
  const Date created = server ? Date{server->created} : modified;
  const std::string tag = random_hex(8);
  // Replacing the row gives the record a new position and drops the old one. A record saved at 4
  // and again at 9 reaches a reader whose token stands at 2 once, at 9.
  Statement(db, "INSERT OR REPLACE INTO records(zone, name, type, change_tag, created, modified, seq) "
                "VALUES(?, ?, ?, ?, ?, ?, ?)")
      .bind(1, id.zone.zone_name).bind(2, id.record_name).bind(3, record.record_type()).bind(4, tag)
      .bind(5, created.seconds_since_1970).bind(6, modified.seconds_since_1970).bind(7, next_position(db))
      .run();
  // A save replaces the whole set of fields. A field missing from the record, for example because
  // desired_keys left it out when it was loaded, is gone afterwards. Clearing the old rows also
  // keeps the plain inserts below from hitting the primary key.
  Statement(db, "DELETE FROM fields WHERE zone = ? AND record = ?").bind(1, id.zone.zone_name).bind(2, id.record_name).run();
  // A record created again under a deleted name must lose its tombstone, or the feed would report
  // it both as deleted and as changed.
  Statement(db, "DELETE FROM tombstones WHERE zone = ? AND name = ?").bind(1, id.zone.zone_name).bind(2, id.record_name).run();
  Statement insert(db, "INSERT INTO fields(zone, record, name, kind, value) VALUES(?, ?, ?, ?, ?)");
  for (const auto& field : fields) {
    insert.bind(1, id.zone.zone_name).bind(2, id.record_name).bind(3, field.name).bind(4, field.kind);
    bind_field(insert, 5, field.value);
    insert.run();
  }
  // Gives the caller's copy the tag just stored, so it can be changed and saved again without a
  // fetch.
  record.set_system_fields(tag, created, modified);
}

void delete_record(Connection& db, const RecordID& id) {
  // A missing record takes no position and leaves no tombstone, so deleting it twice adds nothing
  // to the feed.
  if (!server_version(db, id)) return;
  Statement(db, "DELETE FROM records WHERE zone = ? AND name = ?").bind(1, id.zone.zone_name).bind(2, id.record_name).run();
  Statement(db, "DELETE FROM fields WHERE zone = ? AND record = ?").bind(1, id.zone.zone_name).bind(2, id.record_name).run();
  Statement(db, "INSERT OR REPLACE INTO tombstones(zone, name, seq) VALUES(?, ?, ?)")
      .bind(1, id.zone.zone_name).bind(2, id.record_name).bind(3, next_position(db)).run();
}

}  // namespace

Database::Database(std::filesystem::path file) : file_(std::move(file)) {}

ZoneID Database::save_zone(const ZoneID& zone, const OperationConfiguration& configuration) {
  raise_injected_fault("saveZone");
  require_account();
  require_own_zone(zone);
  auto db = open_store(file_, configuration);
  Transaction transaction(db, true);
  // A zone that exists keeps its first creation date, and saving it again succeeds.
  Statement(db, "INSERT OR IGNORE INTO zones(name, created) VALUES(?, ?)")
      .bind(1, zone.zone_name).bind(2, now().seconds_since_1970).run();
  transaction.commit();
  return zone;
}

Record Database::fetch_record(const RecordID& id, const OperationConfiguration& configuration) {
  raise_injected_fault("fetchRecord");
  require_account();
  require_own_zone(id.zone);
  auto db = open_store(file_, configuration);
  // The zone, the record and its fields are separate queries; one snapshot keeps a save in between
  // from pairing an old change tag with new fields.
  Transaction snapshot(db, false);
  if (!zone_exists(db, id.zone.zone_name)) throw CloudKitError(ErrorCode::ZoneNotFound);
  auto record = load_record(db, id, std::nullopt);
  if (!record) throw CloudKitError(ErrorCode::UnknownItem, "Record not found: " + id.record_name);
  return std::move(*record);
}

// Works in stages: read the asset files, take the write lock, check every item, and write only if
// none failed.
ModifyResult Database::modify_records(const std::vector<Record>& records_to_save,
                                      const std::vector<RecordID>& record_ids_to_delete,
                                      const OperationConfiguration& configuration) {
  raise_injected_fault("modifyRecords");
  require_account();
  const std::size_t count = records_to_save.size() + record_ids_to_delete.size();
  // Saves and deletions count together: 60 saves and 41 deletions make 101 and fail as a whole,
  // with no errors for single items.
  if (count > kMaxBatchItems) throw CloudKitError(ErrorCode::LimitExceeded);

  // Saves take the first slots and deletions follow: with 3 saves, the first deletion is at index
  // 3.
  std::vector<std::exception_ptr> failures(count);
  std::vector<std::vector<PreparedField>> prepared(records_to_save.size());
  for (std::size_t i = 0; i < records_to_save.size(); ++i) {
    try {
      prepared[i] = prepare_fields(records_to_save[i]);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  }

  auto db = open_store(file_, configuration);
  Transaction transaction(db, true);
  // One set serves both lists, so saving and deleting the same record in one batch also counts as
  // a duplicate. The first mention stands and the later one fails.
  std::set<std::pair<std::string, std::string>> seen;
  auto duplicate = [&seen](const RecordID& id) { return !seen.insert({id.zone.zone_name, id.record_name}).second; };
  for (std::size_t i = 0; i < records_to_save.size(); ++i) {
    if (failures[i]) continue;
    if (duplicate(records_to_save[i].record_id())) {
      failures[i] = std::make_exception_ptr(CloudKitError(ErrorCode::InvalidArguments, "A record appears twice in one batch."));
    } else {
      // Runs under the write lock, so the tag compared here cannot change before write_record
      // runs. It sees the store as it was before the batch, as nothing is written until all items
      // are checked.
      failures[i] = check_save(db, records_to_save[i]);
    }
  }
  // Deletions compare no change tag and look for no zone, so a deletion also removes a version the
  // caller has never seen.
  for (std::size_t i = 0; i < record_ids_to_delete.size(); ++i) {
    const auto& id = record_ids_to_delete[i];
    auto& failure = failures[records_to_save.size() + i];
    try {
      require_own_zone(id.zone);
      if (duplicate(id)) throw CloudKitError(ErrorCode::InvalidArguments, "A record appears twice in one batch.");
    } catch (...) {
      failure = std::current_exception();
    }
  }

  if (std::any_of(failures.begin(), failures.end(), [](const auto& f) { return f != nullptr; })) {
    // Atomic batch: the items that did nothing wrong fail with "batch request failed".
    std::vector<ItemError> items;
    for (std::size_t i = 0; i < count; ++i) {
      const auto& name = i < records_to_save.size() ? records_to_save[i].record_id().record_name
                                                    : record_ids_to_delete[i - records_to_save.size()].record_name;
      items.push_back({name, failures[i] ? failures[i]
                                         : std::make_exception_ptr(CloudKitError(ErrorCode::BatchRequestFailed))});
    }
    throw CloudKitError(ErrorCode::PartialFailure, default_description(ErrorCode::PartialFailure), std::nullopt,
                        std::move(items));
  }

  ModifyResult result;
  for (std::size_t i = 0; i < records_to_save.size(); ++i) {
    // The input is const, and write_record puts the new tag and dates on the record it is given,
    // so it works on a copy.
    Record saved = records_to_save[i];
    write_record(db, saved, prepared[i]);
    result.saved_records.push_back(std::move(saved));
  }
  for (const auto& id : record_ids_to_delete) {
    delete_record(db, id);
    result.deleted_record_ids.push_back(id);
  }
  transaction.commit();
  return result;
}

ZoneChanges Database::fetch_zone_changes(const ZoneID& zone, const ZoneChangesConfiguration& changes,
                                         const OperationConfiguration& configuration) {
  raise_injected_fault("fetchZoneChanges");
  require_account();
  require_own_zone(zone);
  auto db = open_store(file_, configuration);
  Transaction snapshot(db, false);
  if (!zone_exists(db, zone.zone_name)) throw CloudKitError(ErrorCode::ZoneNotFound);
  const std::string epoch = meta(db, "epoch");
  std::int64_t after = 0;
  if (const auto& token = changes.previous_server_change_token) {
    // After a reset the old position would still fit the counter, but deletions beyond it may have
    // been forgotten. Only the epoch shows that, so it is compared before the position is used.
    if (token->epoch() != epoch || token->zone_name() != zone.zone_name) {
      throw CloudKitError(ErrorCode::ChangeTokenExpired);
    }
    after = token->position();
  }

  // One more entry than the limit tells whether more are waiting.
  Statement feed(db, "SELECT name, seq, 0 FROM records WHERE zone = ?1 AND seq > ?2 "
                     "UNION ALL SELECT name, seq, 1 FROM tombstones WHERE zone = ?1 AND seq > ?2 "
                     "ORDER BY seq LIMIT ?3");
  const auto limit = static_cast<std::int64_t>(
      changes.results_limit == 0 ? kMaxChangeResults : std::min(changes.results_limit, kMaxChangeResults));
  feed.bind(1, zone.zone_name).bind(2, after).bind(3, limit + 1);
  struct Entry {
    std::string name;
    std::int64_t position;
    bool deleted;
  };
  std::vector<Entry> entries;
  while (feed.step()) entries.push_back({feed.text(0), feed.integer(1), feed.integer(2) != 0});

  ZoneChanges result;
  // With a limit of 200, finding 201 entries means more are waiting; the extra one is dropped and
  // comes first in the next batch.
  result.more_coming = static_cast<std::int64_t>(entries.size()) > limit;
  if (result.more_coming) entries.resize(static_cast<std::size_t>(limit));
  for (const auto& entry : entries) {
    RecordID id{entry.name, zone};
    if (entry.deleted) {
      result.deleted_record_ids.push_back(std::move(id));
    } else if (auto record = load_record(db, id, changes.desired_keys)) {
      result.changed_records.push_back(std::move(*record));
    }
  }
  // A cut batch continues after its last entry, which exists because the limit is at least 1. A
  // complete one moves to the shared counter, which other zones may have pushed further: with
  // entries at 3 and 5 and the counter at 9, the token says 9. Both come from the same snapshot,
  // so no save can slip in between and be skipped.
  const std::int64_t position = result.more_coming ? entries.back().position : std::stoll(meta(db, "position"));
  result.server_change_token = ServerChangeToken(epoch, zone.zone_name, position);
  return result;
}

// Records keep their positions and the counter runs on. Tombstones and epoch change in one
// transaction, so no fetch can accept an old token once the deletions are gone. A reader starting
// over without a token gets the existing records but no word of earlier deletions.
void Database::reset_change_history() {
  auto db = open_store(file_, {});
  Transaction transaction(db, true);
  db.exec("DELETE FROM tombstones");
  set_meta(db, "epoch", random_hex(8));
  transaction.commit();
}

// Creates the store on first use, so the name exists even before any zone is saved.
std::string Database::user_record_name() {
  auto db = open_store(file_, {});
  return meta(db, "user_record_name");
}

}  // namespace tavrin::platform::cloudkit
