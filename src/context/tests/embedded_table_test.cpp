// The table generated at build time from the fixture web build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tavrin/context/asset_table.h"
#include "tavrin/context/security_policy.h"
#include "test_support.h"

namespace tavrin::context {
namespace {

namespace fs = std::filesystem;

// Walks the fixture folder and looks each file up, then compares the counts, so neither a
// forgotten file nor a surplus key goes unnoticed.
TEST(EmbeddedTable, HoldsEveryFileOfTheBuildByteForByte) {
  const AssetTable& table = embeddedAssetTable();
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(TAVRIN_CONTEXT_FIXTURE_DIR)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // generic_string writes forward slashes on every platform, which is the form of the table's
    // keys.
    std::string key = "/" + entry.path().lexically_relative(TAVRIN_CONTEXT_FIXTURE_DIR).generic_string();
    SCOPED_TRACE(key);
    auto bytes = table.get(key);
    ASSERT_TRUE(bytes.has_value());
    // HTML pages get nonce attributes at build time and so differ from their source; for them only
    // presence is checked here.
    if (!key.ends_with(".html")) {
      EXPECT_EQ(*bytes, testing::fixtureBytes(key));
    }
  }
  EXPECT_EQ(table.keys().size(), files);
}

TEST(EmbeddedTable, StylesGetThePlaceholderAndScriptsStayAsWritten) {
  std::string page = *embeddedAssetTable().get("/index.html");
  std::string source = testing::fixtureBytes("/index.html");
  std::string marked = "<style id=\"reset\" nonce=\"" + std::string(kStyleNoncePlaceholder) + "\">";
  EXPECT_NE(page.find(marked), std::string::npos) << page;
  EXPECT_EQ(page.find(kScriptNoncePlaceholder), std::string::npos) << "script elements load bundles by path";
  // Apart from the inserted attribute, the page is unchanged.
  std::string unmarked = page;
  // Removes the whole attribute: nine characters for the space, the name, the equals sign and both
  // quotes, plus the placeholder between them.
  unmarked.erase(unmarked.find(" nonce="), std::string(" nonce=\"\"").size() + kStyleNoncePlaceholder.size());
  EXPECT_EQ(unmarked, source);
}

TEST(EmbeddedTable, ScriptHashesCoverEveryScriptFileWithNormalisedLineEnds) {
  const AssetTable& table = embeddedAssetTable();
  const auto& hashes = table.globalScriptHashes();
  EXPECT_EQ(hashes.size(), 3u);  // entry, CRLF chunk, worker module
  // A source is the eight characters 'sha256- with the opening quote, 44 of base64 for a 32-byte
  // digest, and the closing quote: 53.
  for (auto hash : hashes) EXPECT_EQ(hash.size(), 53u) << hash;
  // "a\r\nb\r\n" is hashed as "a\nb\n".
  EXPECT_NE(std::find(hashes.begin(), hashes.end(), "'sha256-kRFp3arxRq/1OfWMJsSJrzuJLf8P4oPBwmTGWuWqWaI='"), hashes.end());
  EXPECT_NE(std::find(hashes.begin(), hashes.end(), "'sha256-TJoqhRwQLR4f4uuyDe+2oDMrm1xDGg/WRP4hcSxBLGo='"), hashes.end());

  // hashes(key) returns the global script hashes followed by the page's own, so three is the
  // result for a key that adds none.
  EXPECT_EQ(table.hashes("/index.html").size(), 3u) << "the page has no inline script";
  auto about = table.hashes("/about.html");
  ASSERT_EQ(about.size(), 4u) << "one non-empty inline script; the empty and the commented-out one do not count";
  EXPECT_EQ(about.back(), "'sha256-QtB4zevrFoMR4RYcdjPx+sYdhJ7xz3BW4/STtIQNEoY='");
  EXPECT_EQ(table.hashes("/assets/app.css").size(), 3u);
}

}  // namespace
}  // namespace tavrin::context
