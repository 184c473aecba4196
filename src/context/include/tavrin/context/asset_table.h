#pragma once
// The web build compiled into the executable: Brotli-compressed files keyed by path.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrin::context {

/// One compressed file of the table. Both views point into storage that outlives the table.
struct AssetEntry {
  std::string_view key;                     ///< path inside the web build with a leading "/"
  std::span<const std::uint8_t> compressed; ///< the file compressed with Brotli
  std::size_t plainSize = 0;                ///< decompressed size when known, else 0
};

/// Inline-script hashes of one HTML page of the table.
struct PageHashes {
  std::string_view key;                   ///< the HTML file's key, e.g. "/index.html"
  std::vector<std::string_view> hashes;  ///< "'sha256-...'" sources
};

/// A read-only table of compressed files plus the script hashes the page policy needs.
/// Files are decompressed on every lookup; nothing decompressed is cached.
class AssetTable {
 public:
  AssetTable() = default;
  /// Makes a table over entries and hashes whose storage outlives it (keys must be unique).
  AssetTable(std::vector<AssetEntry> entries, std::vector<std::string_view> globalScriptHashes,
             std::vector<PageHashes> pageHashes);

  /// The decompressed bytes of a key, or nothing when the key is absent or fails to decompress.
  std::optional<std::string> get(std::string_view key) const;
  /// Whether the table holds the key (without decompressing it).
  bool contains(std::string_view key) const;
  /// Every key of the table, in no particular order.
  std::vector<std::string_view> keys() const;
  /// The global script hashes followed by the inline-script hashes of the HTML key.
  std::vector<std::string> hashes(std::string_view htmlKey) const;
  /// The hashes of every script file of the web build, one per file.
  const std::vector<std::string_view>& globalScriptHashes() const { return globalScriptHashes_; }

 private:
  std::unordered_map<std::string_view, AssetEntry> files_;
  std::vector<std::string_view> globalScriptHashes_;
  std::unordered_map<std::string_view, std::vector<std::string_view>> pageHashes_;
};

/// The table generated from the web build at build time. Defined by the source that
/// `tavrin_add_asset_table(<target> DIR <dir>)` adds to a target; one table per executable.
const AssetTable& embeddedAssetTable();

}  // namespace tavrin::context
