#pragma once
// Records of the emulated private database: identifiers, typed field values and system fields.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrin::platform::cloudkit {

/// Owner name that stands for the signed-in user in zone identifiers.
inline constexpr const char* kCurrentUserDefaultName = "__defaultOwner__";

/// A record zone of the private database, named and owned.
struct ZoneID {
  std::string zone_name;
  std::string owner_name = kCurrentUserDefaultName;
  bool operator==(const ZoneID&) const = default;
};

/// A record's identity: its name within a zone.
struct RecordID {
  std::string record_name;
  ZoneID zone;
  bool operator==(const RecordID&) const = default;
};

/// A point in time as seconds since 1970-01-01T00:00:00Z (the service keeps milliseconds).
struct Date {
  double seconds_since_1970 = 0;
  bool operator==(const Date&) const = default;
};

/// Raw bytes stored in a field (a kind callers may meet but this app never writes).
using Bytes = std::vector<std::uint8_t>;

/// A binary field backed by a local file. An asset handed out by the database owns a
/// downloaded copy that disappears with the last asset referring to it.
class Asset {
 public:
  /// An asset that refers to a caller's file; the caller keeps ownership of the file.
  explicit Asset(std::optional<std::filesystem::path> file_url);

  /// An asset whose file the database wrote; the file is removed with the last copy.
  static Asset downloaded(std::filesystem::path file);

  const std::optional<std::filesystem::path>& file_url() const { return file_url_; }

 private:
  struct OwnedFile;
  std::optional<std::filesystem::path> file_url_;
  std::shared_ptr<OwnedFile> owned_;
};

/// A field value: text, whole or fractional number, date, asset or bytes.
using FieldValue = std::variant<std::string, std::int64_t, double, Date, Asset, Bytes>;

/// A record: type, identifier, fields and the system fields the database maintains.
class Record {
 public:
  Record(std::string record_type, RecordID id);

  const std::string& record_type() const { return type_; }
  const RecordID& record_id() const { return id_; }
  /// Change tag of the server version this record copies; absent for a record never saved.
  const std::optional<std::string>& change_tag() const { return change_tag_; }
  const std::optional<Date>& creation_date() const { return created_; }
  const std::optional<Date>& modification_date() const { return modified_; }

  /// Names of the fields present, in name order.
  std::vector<std::string> all_keys() const;
  /// The value of a field, or null when the record has no such field.
  const FieldValue* get(const std::string& key) const;
  /// Sets a field; fields are never removed.
  void set(const std::string& key, FieldValue value);

  /// Sets the system fields; only the database does this when it hands out a server copy.
  void set_system_fields(std::string change_tag, Date created, Date modified);

 private:
  std::string type_;
  RecordID id_;
  std::optional<std::string> change_tag_;
  std::optional<Date> created_;
  std::optional<Date> modified_;
  std::map<std::string, FieldValue> fields_;
};

}  // namespace tavrin::platform::cloudkit
