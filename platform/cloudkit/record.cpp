/*
 * Holds a record's fields and system fields in memory, and ties a downloaded file to the asset
 * copies that share it.
 */
#include "cloudkit/record.h"

#include <system_error>

namespace tavrin::platform::cloudkit {

// Removes its file when destroyed. It cannot be copied, because the first copy to go would delete
// the file under the others; assets share one through a shared_ptr instead.
struct Asset::OwnedFile {
  explicit OwnedFile(std::filesystem::path file) : path(std::move(file)) {}
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  std::filesystem::path path;
  ~OwnedFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

Asset::Asset(std::optional<std::filesystem::path> file_url) : file_url_(std::move(file_url)) {}

Asset Asset::downloaded(std::filesystem::path file) {
  // Copies the path, which is moved into the owner on the next line.
  Asset asset(file);
  asset.owned_ = std::make_shared<OwnedFile>(std::move(file));
  return asset;
}

Record::Record(std::string record_type, RecordID id) : type_(std::move(record_type)), id_(std::move(id)) {}

std::vector<std::string> Record::all_keys() const {
  std::vector<std::string> keys;
  keys.reserve(fields_.size());
  for (const auto& [key, value] : fields_) keys.push_back(key);
  return keys;
}

// The pointer leads into the record's own map, so it must not outlive the record.
const FieldValue* Record::get(const std::string& key) const {
  auto it = fields_.find(key);
  return it == fields_.end() ? nullptr : &it->second;
}

void Record::set(const std::string& key, FieldValue value) { fields_.insert_or_assign(key, std::move(value)); }

void Record::set_system_fields(std::string change_tag, Date created, Date modified) {
  change_tag_ = std::move(change_tag);
  created_ = created;
  modified_ = modified;
}

}  // namespace tavrin::platform::cloudkit
