/*
 * Turns CloudKit records into reply JSON and fills records from the typed fields of a save
 * request. Outgoing assets are read from their files and embedded as Base64; incoming ones are
 * decoded and written to files listed in the request's TemporaryFiles. That list deletes its files
 * when destroyed, so it must outlive every use of the record that still needs them. Bad input is
 * reported by throwing, and fields set before the bad one stay in the record.
 */
#include "TavrinCloudKit/record_coding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <system_error>

#include "TavrinCloudKit/bridge_error.h"
#include "TavrinCloudKit/iso8601.h"
#include "text/base64.h"

namespace tavrin::bridge {
namespace {

namespace ck = tavrin::platform::cloudkit;

// A random (version 4) UUID in canonical upper-case form.
std::string new_uuid() {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::random_device device;
  unsigned char bytes[16];
  for (auto& b : bytes) b = static_cast<unsigned char>(device() & 0xFF);
  // The high four bits of byte 6 carry the version and the top two bits of byte 8 the variant:
  // 0xFF becomes 0x4F and 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

[[noreturn]] void fail_with_errno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Writes the bytes so that the file either appears whole or not at all.
void write_atomically(const std::filesystem::path& path, std::string_view bytes) {
  // The partial file sits beside its target, so the rename stays within one file system and
  // replaces the name in one step.
  const auto partial = path.string() + ".partial";
  // O_EXCL refuses a name that already exists, even as a link, and mode 0600 keeps the contents to
  // the user.
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) fail_with_errno("Cannot write the asset file " + path.string());
  std::size_t written = 0;
  while (written < bytes.size()) {
    // A write may accept only part of the bytes, so the loop continues from the count so far and
    // retries when a signal interrupts it.
    const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // Closing can change errno, so the write's error is kept first.
  const int saved_errno = errno;
  ::close(fd);
  if (written < bytes.size() || ::rename(partial.c_str(), path.c_str()) != 0) {
    // A short write reports the saved error, a failed rename its own. Both are read before unlink,
    // which could overwrite errno. The partial name is not in TemporaryFiles, so it is removed
    // here.
    const int error = written < bytes.size() ? saved_errno : errno;
    ::unlink(partial.c_str());
    throw std::system_error(error, std::generic_category(), "Cannot write the asset file " + path.string());
  }
}

double current_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

nlohmann::ordered_json asset_value(const ck::Asset& asset) {
  if (!asset.file_url()) throw validation_failed("CloudKit returned an asset without a file");
  struct stat info {};
  // The size is checked first to avoid reading an oversized file. If stat fails, the open below is
  // left to report the problem.
  if (::stat(asset.file_url()->c_str(), &info) == 0 && static_cast<std::size_t>(info.st_size) > kMaxAssetBytes) {
    throw BridgeError("ASSET_TOO_LARGE", "CloudKit asset exceeds 25 MiB");
  }
  std::ifstream in(*asset.file_url(), std::ios::binary);
  if (!in) fail_with_errno("Cannot read the asset file " + asset.file_url()->string());
  std::string content;
  char buffer[1 << 16];
  // The last block usually fills only part of the buffer, which makes read fail, so gcount decides
  // whether bytes remain: 100000 bytes arrive as 65536 and then 34464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (content.size() > kMaxAssetBytes) break;  // already too long; no need to read on
  }
  if (in.bad()) fail_with_errno("Cannot read the asset file " + asset.file_url()->string());
  // Catches a file that was within the limit at stat, or could not be measured, but proved longer
  // when read. Exactly 26,214,400 bytes still passes.
  if (content.size() > kMaxAssetBytes) throw validation_failed("CloudKit asset exceeds 25 MiB");
  nlohmann::ordered_json value;
  value["downloadURL"] = std::string(kAssetDataUrlPrefix) + text::base64_encode(content);
  value["size"] = content.size();
  return value;
}

// The entry must be an object. The result refers into it and is valid only while the entry lives.
// An absent, non-string or empty value fails alike, so an empty string cannot be saved.
const std::string& non_empty_string(const nlohmann::json& entry) {
  const auto value = entry.find("value");
  if (value == entry.end() || !value->is_string() || value->get_ref<const std::string&>().empty()) {
    throw validation_failed("Missing value");
  }
  return value->get_ref<const std::string&>();
}

ck::FieldValue number_value(const nlohmann::json& entry) {
  const auto value = entry.find("value");
  if (value == entry.end() || !value->is_number()) throw validation_failed("Invalid number field");
  // The JSON parser stores negative integers as signed and others as unsigned, so -5 returns here
  // and 5 below. An integer above INT64_MAX, such as 9223372036854775808, falls through to double
  // and may lose precision.
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(value->get<std::uint64_t>());
  }
  return value->get<double>();
}

ck::Asset asset_from_data_url(const std::string& url, TemporaryFiles& files) {
  // The length is bounded before decoding, so oversized text costs no decoding memory.
  if (!url.starts_with(kAssetDataUrlPrefix) || url.size() > kAssetDataUrlPrefix.size() + kMaxAssetBase64Length) {
    throw validation_failed("Invalid CloudKit asset payload");
  }
  const auto bytes = text::base64_decode(std::string_view(url).substr(kAssetDataUrlPrefix.size()));
  // The encoded limit alone is not exact: 34,952,536 characters are 8,738,134 groups of four,
  // which can hold up to 26,214,402 bytes, two over the limit.
  if (!bytes || bytes->size() > kMaxAssetBytes) throw validation_failed("Invalid CloudKit asset payload");
  const auto path = files.add();
  write_atomically(path, *bytes);
  return ck::Asset(path);
}

}  // namespace

TemporaryFiles::~TemporaryFiles() {
  for (const auto& path : paths_) {
    // The error_code overload keeps a failed removal from throwing out of the destructor. A path
    // that was listed but never written is simply not there.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

std::filesystem::path TemporaryFiles::add() {
  paths_.push_back(std::filesystem::temp_directory_path() / ("tavrin-cloudkit-" + new_uuid()));
  return paths_.back();
}

nlohmann::ordered_json serialize(const ck::Record& record, bool include_assets) {
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  for (const auto& key : record.all_keys()) {
    const ck::FieldValue& value = *record.get(key);
    nlohmann::ordered_json field;
    if (const auto* text = std::get_if<std::string>(&value)) {
      field = {{"type", "string"}, {"value", *text}};
    } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
      field = {{"type", "number"}, {"value", *whole}};
    } else if (const auto* fractional = std::get_if<double>(&value)) {
      field = {{"type", "number"}, {"value", *fractional}};
    } else if (const auto* date = std::get_if<ck::Date>(&value)) {
      // Date fields lose their fraction here, unlike the record's own dates below.
      field = {{"type", "date"}, {"value", format_iso8601(date->seconds_since_1970)}};
    } else if (const auto* asset = std::get_if<ck::Asset>(&value); asset != nullptr && include_assets) {
      field = {{"type", "asset"}, {"value", asset_value(*asset)}};
    } else {
      continue;  // assets without their contents, and kinds the web side does not know
    }
    fields[key] = std::move(field);
  }
  // Taken once, so a record lacking both dates gets the same time for each.
  const double now = current_seconds();
  nlohmann::ordered_json out;
  out["recordType"] = record.record_type();
  out["recordName"] = record.record_id().record_name;
  out["zoneName"] = record.record_id().zone.zone_name;
  out["ownerName"] = record.record_id().zone.owner_name;
  // The key is present even without a tag, with null as its value.
  out["changeTag"] = record.change_tag() ? nlohmann::ordered_json(*record.change_tag()) : nlohmann::ordered_json();
  out["fields"] = std::move(fields);
  // The web side receives milliseconds since 1970: 1.5 seconds becomes 1500.
  out["creationDate"] = (record.creation_date() ? record.creation_date()->seconds_since_1970 : now) * 1000.0;
  out["modificationDate"] = (record.modification_date() ? record.modification_date()->seconds_since_1970 : now) * 1000.0;
  return out;
}

void apply_fields(const nlohmann::json& fields, ck::Record& record, TemporaryFiles& files) {
  for (const auto& [key, entry] : fields.items()) {
    // The checks run in this order because a const JSON object must not be indexed by a key it
    // lacks.
    if (!entry.is_object() || entry.empty() || !entry.contains("type") || !entry["type"].is_string()) {
      throw validation_failed("Invalid record field");
    }
    const auto& type = entry["type"].get_ref<const std::string&>();
    if (type == "string") {
      record.set(key, non_empty_string(entry));
    } else if (type == "number") {
      record.set(key, number_value(entry));
    } else if (type == "date") {
      const auto& text = non_empty_string(entry);
      // Each call accepts only one form, so the fractional one is tried first and then the plain
      // one: 03:04:05Z fails the first and passes the second.
      auto seconds = parse_iso8601(text, true);
      if (!seconds) seconds = parse_iso8601(text, false);
      if (!seconds) throw validation_failed("Invalid date field");
      record.set(key, ck::Date{*seconds});
    } else if (type == "asset") {
      record.set(key, asset_from_data_url(non_empty_string(entry), files));
    } else {
      throw validation_failed("Unsupported record field type");
    }
  }
}

}  // namespace tavrin::bridge
