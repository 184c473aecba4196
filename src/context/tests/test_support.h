#pragma once
// Helpers shared by the context tests.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin/context/asset_table.h"

namespace tavrin::context::testing {

/// The bytes of a file of the fixture web build, by table key ("/index.html").
std::string fixtureBytes(std::string_view key);

/// The bytes compressed with Brotli.
std::string brotli(std::string_view plain);

/// A policy header parsed into directive name -> sources (the header's directive order is not fixed).
std::map<std::string, std::vector<std::string>> policyMap(std::string_view policy);

/// An in-memory asset table that owns its storage; entries are compressed here unless given raw.
class OwnedTable {
 public:
  /// Adds a file compressed with Brotli.
  OwnedTable& add(std::string key, std::string_view plain);
  /// Adds an entry whose stored bytes are exactly these (for corrupt entries).
  OwnedTable& addRaw(std::string key, std::string bytes);
  /// Sets the global script hashes.
  OwnedTable& scriptHashes(std::vector<std::string> hashes);
  /// Builds the table; it points into this object, which must outlive it.
  AssetTable build() const;

 private:
  std::vector<std::unique_ptr<std::pair<std::string, std::string>>> files_;
  std::vector<std::string> hashes_;
};

}  // namespace tavrin::context::testing
