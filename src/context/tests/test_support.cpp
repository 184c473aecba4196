/*
 * Supplies the tests with expected values and with small asset tables made in memory. Files are
 * packed with brotli, or taken raw to plant damaged data, and collected in an OwnedTable; build()
 * then makes a table whose entries point into that storage. The OwnedTable must therefore outlive
 * its tables.
 */
#include "test_support.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <brotli/encode.h>

#include "tavrin/context/security_policy.h"

namespace tavrin::context::testing {

std::string fixtureBytes(std::string_view key) {
  std::ifstream in(std::string(TAVRIN_CONTEXT_FIXTURE_DIR) + std::string(key), std::ios::binary);
  if (!in) throw std::runtime_error("no fixture " + std::string(key));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted by name, so the order of directives is lost; the order of sources is kept.
std::map<std::string, std::vector<std::string>> policyMap(std::string_view policy) {
  std::map<std::string, std::vector<std::string>> out;
  for (auto& directive : parseDirectives(policy)) out[directive.name] = directive.sources;
  return out;
}

std::string brotli(std::string_view plain) {
  std::string packed(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
  // Holds the capacity going in and the packed length coming out.
  std::size_t size = packed.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                        reinterpret_cast<std::uint8_t*>(packed.data()));
  packed.resize(size);
  return packed;
}

OwnedTable& OwnedTable::add(std::string key, std::string_view plain) { return addRaw(std::move(key), brotli(plain)); }

OwnedTable& OwnedTable::addRaw(std::string key, std::string bytes) {
  // Each pair has its own allocation, so its characters stay put when the vector grows.
  files_.push_back(std::make_unique<std::pair<std::string, std::string>>(std::move(key), std::move(bytes)));
  return *this;
}

OwnedTable& OwnedTable::scriptHashes(std::vector<std::string> hashes) {
  hashes_ = std::move(hashes);
  return *this;
}

AssetTable OwnedTable::build() const {
  std::vector<AssetEntry> entries;
  for (const auto& file : files_) {
    entries.push_back({file->first, {reinterpret_cast<const std::uint8_t*>(file->second.data()), file->second.size()}});
  }
  return AssetTable(std::move(entries), {hashes_.begin(), hashes_.end()}, {});
}

}  // namespace tavrin::context::testing
