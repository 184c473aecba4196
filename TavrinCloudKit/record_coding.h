#pragma once
// The JSON form of records in both directions, with assets as Base64 data URLs that pass
// through temporary files.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "cloudkit/record.h"

namespace tavrin::bridge {

/// Prefix of every asset value.
inline constexpr std::string_view kAssetDataUrlPrefix = "data:application/octet-stream;base64,";
/// Largest asset in either direction: 25 MiB.
inline constexpr std::size_t kMaxAssetBytes = 26'214'400;
/// Longest Base64 text after the prefix: the encoded length of 25 MiB.
inline constexpr std::size_t kMaxAssetBase64Length = 34'952'536;

/// The temporary asset files one request wrote; all are deleted when the list goes, whatever
/// way the request ends, and deletion errors are ignored.
class TemporaryFiles {
 public:
  TemporaryFiles() = default;
  ~TemporaryFiles();
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  /// A new file location "tavrin-cloudkit-<UUID>" in the temporary folder, listed before any
  /// byte is written to it.
  std::filesystem::path add();
  const std::vector<std::filesystem::path>& paths() const { return paths_; }

 private:
  std::vector<std::filesystem::path> paths_;
};

/// The record object of a reply. Asset fields are left out unless `include_assets`; with
/// them, a served asset without a file, or larger than 25 MiB, fails the request.
nlohmann::ordered_json serialize(const platform::cloudkit::Record& record, bool include_assets);

/// Writes the typed field values of a save request into the record; asset bytes go to new
/// temporary files listed in `files`. Fails at the first bad field with a validation error.
void apply_fields(const nlohmann::json& fields, platform::cloudkit::Record& record, TemporaryFiles& files);

}  // namespace tavrin::bridge
