/*
 * Answers one JSON request against CloudKit's private database with one reply envelope. The
 * request is parsed and checked, the signing entitlements are confirmed, and the operation name
 * then picks the function that produces the value. Those functions report trouble by throwing, and
 * the public entry point turns whatever escapes into an error envelope. Zone and record operations
 * work in one fixed zone, and no session or token is kept here between requests.
 */
#include "TavrinCloudKit/cloudkit_request.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>
#include <set>

#include "TavrinCloudKit/bridge_error.h"
#include "TavrinCloudKit/entitlements.h"
#include "TavrinCloudKit/error_payload.h"
#include "TavrinCloudKit/record_coding.h"
#include "cloudkit/cloudkit_error.h"
#include "cloudkit/container.h"
#include "text/base64.h"

namespace tavrin::bridge {
namespace {

namespace ck = tavrin::platform::cloudkit;
using Json = nlohmann::json;
using Reply = nlohmann::ordered_json;

constexpr const char* kZoneName = "TavrinSync";
constexpr std::size_t kMaxRecordNameCharacters = 255;
// Compared with the length of the Base64 text, before it is decoded.
constexpr std::size_t kMaxChangeTokenLength = 65'535;
// Limits one page, not the whole fetch: the reply's moreComing tells the caller to ask again with
// the new syncToken.
constexpr std::size_t kMaxChangeResults = 200;

const std::set<std::string>& allowed_record_types() {
  static const std::set<std::string> types = {"TavrinSyncEntity", "TavrinSyncBlob", "TavrinLibraryRecovery"};
  return types;
}

// Change fetches and batch writes run user-initiated with fixed time-outs; single-record
// calls keep the defaults.
ck::OperationConfiguration batch_configuration() {
  return ck::OperationConfiguration{25, 30.0, 120.0};
}

// Null stands for an absent key and for a value of another type alike; a caller that must tell
// them apart has to look at the object itself, as prepare_save does for "changeTag".
const std::string* string_at(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// The reference points into `object`, so it is valid only while the parsed request lives. An
// absent key, a non-string and an empty string all fail with `message`.
const std::string& required_string(const Json& object, const char* key, const char* message) {
  const auto* value = string_at(object, key);
  if (value == nullptr || value->empty()) throw validation_failed(message);
  return *value;
}

void require_zone(const Json& request, const char* message) {
  const auto* zone = string_at(request, "zoneName");
  if (zone == nullptr || *zone != kZoneName) throw validation_failed(message);
}

// The number of user-perceived characters (grapheme clusters) of a valid UTF-8 text.
std::size_t count_characters(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> characters(
      utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status), &utext_close);
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
      ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), &ubrk_close);
  // ICU calls do nothing once status holds a failure, so one check covers both opens. The fallback
  // is the byte count, which is never below the cluster count, so a failure can only make the
  // limit stricter. An "e" followed by U+0301 is 3 bytes but counts as 1 character.
  if (U_FAILURE(status)) return utf8.size();
  ubrk_setUText(breaks.get(), characters.get(), &status);
  if (U_FAILURE(status)) return utf8.size();
  std::size_t count = 0;
  ubrk_first(breaks.get());
  while (ubrk_next(breaks.get()) != UBRK_DONE) ++count;
  return count;
}

ck::RecordID record_id(const Json& object) {
  require_zone(object, "Unsupported CloudKit zone");
  const auto& name = required_string(object, "recordName", "Missing recordName");
  if (count_characters(name) > kMaxRecordNameCharacters) throw validation_failed("Record name is too long");
  return ck::RecordID{name, ck::ZoneID{kZoneName}};
}

// The objects of `records`, which must hold 1 to 100 of them.
const Json& record_batch(const Json& request, const char* message) {
  const auto it = request.find("records");
  if (it == request.end() || !it->is_array() || it->empty() || it->size() > ck::kMaxBatchItems ||
      !std::all_of(it->begin(), it->end(), [](const Json& element) { return element.is_object(); })) {
    // One element that is not an object refuses the whole batch, before the database is touched.
    throw validation_failed(message);
  }
  return *it;
}

bool is_unknown_item(const ck::CloudKitError& error) { return error.code() == ck::ErrorCode::UnknownItem; }

Reply account_status(const ck::Container& container) {
  switch (container.account_status()) {
    case ck::AccountStatus::Available: return "available";
    case ck::AccountStatus::Restricted: return "restricted";
    case ck::AccountStatus::NoAccount: return "noAccount";
    case ck::AccountStatus::TemporarilyUnavailable: return "temporarilyUnavailable";
    default: return "couldNotDetermine";
  }
}

Reply create_zone(const Json& request, ck::Database& database) {
  require_zone(request, "Unsupported zone");
  const auto zone = database.save_zone(ck::ZoneID{kZoneName});
  Reply value;
  value["zoneName"] = zone.zone_name;
  value["ownerName"] = zone.owner_name;
  // A fixed list, not read from the returned zone. Two plain strings in braces become a JSON
  // array, not a key and a value.
  value["capabilities"] = {"fetchChanges", "atomicChanges"};
  return value;
}

std::optional<ck::ServerChangeToken> previous_token(const Json& request) {
  const auto* encoded = string_at(request, "token");
  // No usable token is not an error: the fetch then has no previous token and starts from the
  // beginning of the zone. Text that is too long, is not Base64 or cannot be unarchived gets
  // TOKEN_EXPIRED instead.
  if (encoded == nullptr || encoded->empty()) return std::nullopt;
  std::optional<ck::ServerChangeToken> token;
  if (encoded->size() <= kMaxChangeTokenLength) {
    if (const auto bytes = text::base64_decode(*encoded)) {
      token = ck::ServerChangeToken::unarchive(*bytes);
    }
  }
  if (!token) throw BridgeError("TOKEN_EXPIRED", "Invalid CloudKit change token");
  return token;
}

Reply fetch_changes(const Json& request, ck::Database& database) {
  require_zone(request, "Unsupported zone");
  ck::ZoneChangesConfiguration changes{previous_token(request), kMaxChangeResults,
                                       std::vector<std::string>{"envelope", "updatedAt"}};
  const auto batch = database.fetch_zone_changes(ck::ZoneID{kZoneName}, changes, batch_configuration());
  Reply changed = Reply::array();
  std::exception_ptr failure;  // a later failure replaces an earlier one
  for (const auto& record : batch.changed_records) {
    try {
      changed.push_back(serialize(record, false));
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // One record that cannot be serialised fails the whole page. The reply with its new syncToken is
  // then never built, so the caller cannot move past a change it did not receive.
  if (failure) std::rethrow_exception(failure);
  Reply deleted = Reply::array();
  for (const auto& id : batch.deleted_record_ids) deleted.push_back(id.record_name);
  Reply value;
  value["changedRecords"] = std::move(changed);
  value["deletedRecordNames"] = std::move(deleted);
  value["syncToken"] = batch.server_change_token ? text::base64_encode(batch.server_change_token->archive()) : "";
  value["moreComing"] = batch.more_coming;
  return value;
}

Reply fetch_record(const Json& request, ck::Database& database) {
  const auto& type = required_string(request, "recordType", "Missing recordType");
  if (!allowed_record_types().contains(type)) throw validation_failed("Unsupported record type");
  const auto record = database.fetch_record(record_id(request));
  // The lookup goes by name alone, so the stored type is compared afterwards; a record of another
  // type is refused, even if that type is allowed.
  if (record.record_type() != type) throw validation_failed("Unexpected record type");
  return serialize(record, true);
}

// The record to save for one element: the server copy when the element's tag matches it, or a
// new record when the server has none and the element names no tag.
ck::Record prepare_save(const Json& element, ck::Database& database, TemporaryFiles& files) {
  const auto& type = required_string(element, "recordType", "Missing recordType");
  const auto fields = element.find("fields");
  if (!allowed_record_types().contains(type) || fields == element.end() || !fields->is_object()) {
    throw validation_failed("Unsupported record");
  }
  const auto id = record_id(element);
  std::optional<ck::Record> record;
  try {
    record = database.fetch_record(id);
  } catch (const ck::CloudKitError& error) {
    // Only an unknown item means that the server has no copy. Any other failure, such as a lost
    // connection, must leave here, or an existing record would be handled as a new one.
    if (!is_unknown_item(error)) throw;
  }
  if (record) {
    // The server has it: only the version the element was based on may be overwritten.
    const auto* tag = string_at(element, "changeTag");
    // An element without a tag is a conflict too, because it expected to create the record. With
    // "a" in the request and "b" on the server, the save is refused before any field is applied.
    if (record->record_type() != type || tag == nullptr || !record->change_tag() || *tag != *record->change_tag()) {
      throw BridgeError("CONFLICT", "CloudKit record changed concurrently");
    }
  } else {
    // Tests for the key rather than for a string: a tag of any type, null included, says the
    // element was based on an existing copy, and a record deleted since then must not be silently
    // recreated.
    if (element.contains("changeTag")) throw BridgeError("CONFLICT", "CloudKit record no longer exists");
    record.emplace(type, id);
  }
  apply_fields(*fields, *record, files);
  // Dereferencing the optional gives an lvalue, so without the move the record would be copied.
  return std::move(*record);
}

Reply save_records(const Json& request, ck::Database& database) {
  const auto& elements = record_batch(request, "Invalid record batch");
  // Owned here rather than in prepare_save, so that files made for any element last until
  // modify_records has returned.
  TemporaryFiles files;  // deleted on every way out
  std::vector<ck::Record> records;
  // Every element is prepared before anything is saved, so a conflict in the last one stops the
  // batch with nothing written. The price is one fetch per element.
  for (const auto& element : elements) records.push_back(prepare_save(element, database, files));
  const auto result = database.modify_records(records, {}, batch_configuration());
  Reply saved = Reply::array();
  for (const auto& record : result.saved_records) saved.push_back(serialize(record, false));
  return saved;
}

Reply delete_records(const Json& request, ck::Database& database) {
  const auto& elements = record_batch(request, "Invalid deletion batch");
  std::vector<ck::RecordID> ids;
  for (const auto& element : elements) {
    ids.push_back(record_id(element));
    // The prefix is checked for every name before the delete call: "blob-1" together with "note-1"
    // deletes neither.
    if (!ids.back().record_name.starts_with("blob-")) throw validation_failed("Only attachments may be deleted");
  }
  database.modify_records({}, ids, batch_configuration());
  // Gives "value": null in the envelope; success shows in "ok" alone.
  return nullptr;
}

Reply perform(const std::string& request_text) {
  // Only an object or a list is a JSON text here; a bare value is a parse failure.
  const Json request = Json::parse(request_text);
  // The parser accepts bare values such as 42, so they are turned away by hand and reach the reply
  // as UNKNOWN, like a syntax error. A list passes this check and fails the next one as
  // VALIDATION_FAILED.
  if (!request.is_object() && !request.is_array()) {
    throw std::invalid_argument("The request text is not a JSON object or array.");
  }
  if (!request.is_object()) throw validation_failed("Invalid request");
  const auto& operation = required_string(request, "operation", "Missing operation");
  const auto& container_id = required_string(request, "containerId", "Missing containerId");
  // Comes before the container is built, and before the operation name is matched: a build without
  // entitlements answers MODULE_UNAVAILABLE even for an unsupported operation.
  check_cloudkit_entitlements(container_id);
  const ck::Container container(container_id);
  auto database = container.private_database();

  if (operation == "accountStatus") return account_status(container);
  if (operation == "userRecordID") return container.user_record_id().record_name;
  if (operation == "createZone") return create_zone(request, database);
  if (operation == "fetchChanges") return fetch_changes(request, database);
  if (operation == "fetchRecord") return fetch_record(request, database);
  if (operation == "saveRecords") return save_records(request, database);
  if (operation == "deleteRecords") return delete_records(request, database);
  throw validation_failed("Unsupported CloudKit operation");
}

}  // namespace

Reply perform_cloudkit_request(const std::string& request_text) {
  Reply envelope;
  try {
    auto value = perform(request_text);
    envelope["ok"] = true;
    envelope["value"] = std::move(value);
  } catch (...) {
    // Starts again from an empty object, so no entry of a half-built success reply can remain
    // beside the error.
    envelope = Reply::object();
    envelope["ok"] = false;
    envelope["error"] = error_payload(std::current_exception());
  }
  return envelope;
}

}  // namespace tavrin::bridge
