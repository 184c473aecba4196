// Asset lookup over the fixture web build: candidate order, percent-decoding, content types and
// the headers of each answer.
#include <gtest/gtest.h>

#include <regex>

#include "tavrin/context/asset_request.h"
#include "tavrin/context/configuration.h"
#include "tavrin/context/security_policy.h"
#include "test_support.h"

namespace tavrin::context {
namespace {

using testing::fixtureBytes;
using testing::OwnedTable;

// The configuration is built on the first call and its policy kept in a function-local static, so
// the returned reference stays valid for the whole run and each request here starts from the same
// text.
const std::string& policy() {
  static const std::string text = makeConfiguration().security.productionPolicy;
  return text;
}

// Takes the first header whose name matches exactly, case included. The "<absent>" marker keeps a
// missing header apart from one that is present with an empty value, which lets a test assert
// absence with a plain comparison.
std::string header(const AssetResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<absent>";
}

struct LookupCase {
  std::string url;
  std::string servedKey;
  std::string contentType;
};

// A path can be answered by the file itself, by the path plus ".html" or plus "/index.html", and
// failing those by the root page. "/about" thus ends at "/about.html" and "/guide" at
// "/guide/index.html", while "/library/book-1/notes" matches no file and gets "/index.html".
TEST(AssetLookup, ResolvesPathsThroughTheCandidatesInOrder) {
  const std::vector<LookupCase> cases = {
      {"tavrin://localhost/", "/index.html", "text/html"},
      {"tavrin://localhost", "/index.html", "text/html"},
      {"tavrin://localhost/index.html", "/index.html", "text/html"},
      {"tavrin://localhost/index", "/index.html", "text/html"},                  // ".html" candidate
      {"tavrin://localhost/index%2Ehtml", "/index.html", "text/html"},           // decoded first
      {"tavrin://localhost/about", "/about.html", "text/html"},
      {"tavrin://localhost/guide", "/guide/index.html", "text/html"},           // "/index.html" candidate
      {"tavrin://localhost/guide/", "/guide/index.html", "text/html"},
      {"tavrin://localhost/library/", "/index.html", "text/html"},              // route of the page
      {"tavrin://localhost/library/book-1/notes", "/index.html", "text/html"},
      {"tavrin://localhost/favicon.ico", "/favicon.ico", "image/vnd.microsoft.icon"},
      {"tavrin://localhost/assets/entry-abc123.js?v=2#top", "/assets/entry-abc123.js", "text/javascript"},
      {"tavrin://localhost/assets/worker.mjs", "/assets/worker.mjs", "text/javascript"},
      {"tavrin://localhost/assets/app.css", "/assets/app.css", "text/css"},
      {"tavrin://localhost/assets/sqlite.wasm", "/assets/sqlite.wasm", "application/wasm"},
      {"tavrin://localhost/assets/logo.png", "/assets/logo.png", "image/png"},
      {"tavrin://localhost/assets/icon.svg", "/assets/icon.svg", "image/svg+xml"},
      {"tavrin://localhost/fonts/font.ttf", "/fonts/font.ttf", "font/ttf"},
      {"tavrin://localhost/data.json", "/data.json", "application/json"},
      {"tavrin://localhost/notes.txt", "/notes.txt", "text/plain"},
      {"tavrin://localhost/readme.xyz", "/readme.xyz", "text/html"},            // unlisted extension
      {"tavrin://localhost/%C3%A9.txt", "/\xC3\xA9.txt", "text/plain"},
      {"tavrin://localhost/_headers", "/_headers", "text/html"},
      {"tavrin://localhost/_redirects", "/_redirects", "text/html"},
      {"tavrin://localhost/assets/missing.js", "/index.html", "text/html"},    // typed by what is served
      {"tavrin://localhost/../../etc/passwd", "/index.html", "text/html"},     // never leaves the table
      {"tavrin://localhost/%2E%2E/etc/passwd", "/index.html", "text/html"},
      {"tavrin://localhost/%FF%FE", "/index.html", "text/html"},               // invalid UTF-8 decoded to U+FFFD
      {"https://example.com/notes.txt", "/index.html", "text/html"},           // another origin: empty path
      {"tavrin://localhost/data.json?x=/notes.txt", "/data.json", "application/json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    AssetResponse response = requestAsset(embeddedAssetTable(), policy(), c.url);
    // The fallback is a normal answer too: "/assets/missing.js" yields the root page with status
    // 200, so a caller can only tell from servedKey that the requested file was not there.
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.servedKey, c.servedKey);
    EXPECT_EQ(response.contentType, c.contentType);
    EXPECT_EQ(header(response, "Content-Type"), c.contentType);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "tavrin://localhost");
    // The key-only lookup has to walk the same candidates as the full request. If only one of the
    // two were changed, this line would show it.
    EXPECT_EQ(resolveAssetKey(embeddedAssetTable(), c.url), c.servedKey);
  }
}

// "/_headers" and "/_redirects" are typed text/html in the lookup cases, yet here they must come
// back without a policy and byte for byte. The HTML treatment therefore cannot be decided by the
// content type alone.
TEST(AssetLookup, NonHtmlAnswersAreTheFileBytesWithoutPolicy) {
  for (const char* key : {"/assets/entry-abc123.js", "/assets/app.css", "/assets/sqlite.wasm", "/assets/logo.png",
                          "/fonts/font.ttf", "/favicon.ico", "/_headers", "/_redirects", "/data.json"}) {
    SCOPED_TRACE(key);
    AssetResponse response = requestAsset(embeddedAssetTable(), policy(), std::string("tavrin://localhost") + key);
    EXPECT_EQ(response.body, fixtureBytes(key));
    EXPECT_EQ(header(response, "Content-Security-Policy"), "<absent>");
    EXPECT_EQ(response.headers.size(), 2u) << "only the origin and the content type";
  }
}

// Both URLs lead to the same page, so any difference between the two bodies comes from the rewrite
// done per request and not from the file.
TEST(AssetLookup, HtmlAnswersCarryThePolicyAndFreshStyleNonces) {
  AssetResponse first = requestAsset(embeddedAssetTable(), policy(), "tavrin://localhost/");
  AssetResponse second = requestAsset(embeddedAssetTable(), policy(), "tavrin://localhost/index.html");
  // Origin, content type and policy; the policy is the one header more than a non-HTML answer has.
  ASSERT_EQ(first.headers.size(), 3u);
  std::regex styleNonce(R"re(<style id="reset" nonce="(\d+)">)re");
  // The matches hold iterators into first.body and second.body, so both responses must stay alive
  // and unmodified while m1 and m2 are read.
  std::smatch m1, m2;
  ASSERT_TRUE(std::regex_search(first.body, m1, styleNonce)) << first.body;
  ASSERT_TRUE(std::regex_search(second.body, m2, styleNonce)) << second.body;
  EXPECT_NE(m1[1].str(), m2[1].str());
  EXPECT_EQ(first.body.find(kStyleNoncePlaceholder), std::string::npos);

  auto directives = testing::policyMap(header(first, "Content-Security-Policy"));
  // The nonce in the header must be the very number written into the page, and it follows the
  // configured sources instead of replacing them.
  const std::vector<std::string> expectedStyle = {"'self'", "'unsafe-inline'", "'nonce-" + m1[1].str() + "'"};
  EXPECT_EQ(directives["style-src"], expectedStyle);
  // The page has no script placeholder: script-src is the configured list plus every script file's hash.
  auto configured = testing::policyMap(policy());
  std::vector<std::string> expectedScript = configured["script-src"];
  for (auto hash : embeddedAssetTable().globalScriptHashes()) expectedScript.emplace_back(hash);
  EXPECT_EQ(directives["script-src"], expectedScript);
  for (const auto& [name, sources] : configured) {
    if (name != "script-src" && name != "style-src") {
      EXPECT_EQ(directives[name], sources) << name;
    }
  }
  // Indexing the map adds an empty entry for a missing name, so a lost directive shows up above as
  // wrong sources. This count catches the opposite case, a directive the rewrite added.
  EXPECT_EQ(directives.size(), configured.size());
}

// The page's own inline script hash comes after the global ones, so it is the last source. The
// embedded table test expects the same digest for "/about.html"; editing that inline script in the
// fixture changes both.
TEST(AssetLookup, PageHashesFollowTheGlobalScriptHashes) {
  AssetResponse about = requestAsset(embeddedAssetTable(), policy(), "tavrin://localhost/about.html");
  auto scriptSrc = testing::policyMap(header(about, "Content-Security-Policy"))["script-src"];
  // Calling back() on an empty list is undefined, so the test has to stop here if the directive is
  // missing.
  ASSERT_FALSE(scriptSrc.empty());
  EXPECT_EQ(scriptSrc.back(), "'sha256-QtB4zevrFoMR4RYcdjPx+sYdhJ7xz3BW4/STtIQNEoY='");
  // A style element that already has a nonce keeps it and gets no placeholder.
  EXPECT_NE(about.body.find("<STYLE nonce=\"fixed\">"), std::string::npos);
}

// Each damaged entry breaks in its own way: bytes that were never a stream, a stream short of its
// last two bytes, and a complete stream with two bytes after it. The undamaged "/whole.js" shows
// that the failures come from the damage and not from the packing.
TEST(AssetLookup, EntryThatFailsToDecompressCountsAsMissing) {
  std::string packed = testing::brotli(std::string(5000, 'y'));
  OwnedTable owned;
  owned.add("/index.html", "<p>page</p>")
      .addRaw("/broken.js", "not brotli at all")
      .add("/broken.js.html", "<p>b</p>")
      .addRaw("/cut.js", packed.substr(0, packed.size() - 2))
      .addRaw("/trailing.js", packed + "zz")
      .addRaw("/whole.js", packed);
  AssetTable table = owned.build();
  // The key is in the table although its bytes cannot be unpacked: contains() only answers for the
  // key, get() for usable content.
  EXPECT_TRUE(table.contains("/broken.js"));
  EXPECT_FALSE(table.get("/broken.js").has_value());
  EXPECT_FALSE(table.get("/cut.js").has_value());
  EXPECT_FALSE(table.get("/trailing.js").has_value());
  EXPECT_EQ(table.get("/whole.js"), std::string(5000, 'y'));
  // A failed entry makes the lookup go on to the next candidate. "/broken.js" has a ".html"
  // neighbour and gets it, whereas "/cut.js" has none and ends at the root page.
  EXPECT_EQ(requestAsset(table, policy(), "tavrin://localhost/broken.js").servedKey, "/broken.js.html");
  EXPECT_EQ(requestAsset(table, policy(), "tavrin://localhost/cut.js").servedKey, "/index.html");
}

// The root page is the last resort, so once it cannot be unpacked nothing is left to serve. Files
// that match directly, such as "/app.js", are still answered.
TEST(AssetLookup, MissingPageIsAnError) {
  OwnedTable owned;
  owned.add("/app.js", "1;").addRaw("/index.html", "\x1b\x03");  // present but corrupt
  AssetTable table = owned.build();
  EXPECT_EQ(requestAsset(table, policy(), "tavrin://localhost/app.js").body, "1;");
  EXPECT_THROW(requestAsset(table, policy(), "tavrin://localhost/"), AssetNotFound);
  // The two lookups report the same dead end differently: requestAsset throws, resolveAssetKey
  // returns an empty key.
  EXPECT_EQ(resolveAssetKey(table, "tavrin://localhost/other"), "");
}

// The lone E9 byte is not valid UTF-8 and grows into the three bytes of U+FFFD, while the valid
// pair C3 A9 passes through. An HTML body can thus differ in length from the stored file.
TEST(AssetLookup, HtmlIsReadAsUtf8WithInvalidBytesReplaced) {
  OwnedTable owned;
  owned.add("/index.html", "<p>caf\xE9 \xC3\xA9</p>");
  AssetTable table = owned.build();
  EXPECT_EQ(requestAsset(table, policy(), "tavrin://localhost/").body, "<p>caf\xEF\xBF\xBD \xC3\xA9</p>");
}

// Escapes are turned into bytes first and the result is then repaired as UTF-8. E2 82 is a valid
// start of a three-byte character, so it becomes one replacement; after ED the byte A0 is not
// allowed, so ED A0 80 gives three. Hex digits count in either case.
TEST(PercentDecoding, DecodesEscapesAndRepairsUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"index%2Ehtml", "index.html"},
      {"a%20b", "a b"},
      {"%C3%A9", "\xC3\xA9"},
      {"%c3%a9", "\xC3\xA9"},
      {"100%", "100%"},          // malformed escapes stay
      {"%zz%4", "%zz%4"},
      {"%FF", "\xEF\xBF\xBD"},   // invalid UTF-8 becomes U+FFFD
      {"%E2%82", "\xEF\xBF\xBD"},  // a truncated sequence is one replacement
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates are not UTF-8
      {"%F0%9F%93%9A", "\xF0\x9F\x93\x9A"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(percentDecode(input), expected) << input;
}

TEST(AppPage, OnlyTheAppOriginCounts) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"tavrin://localhost/index.html", true},
      {"tavrin://localhost/", true},
      {"tavrin://localhost", true},
      {"tavrin://localhost?x", true},
      {"tavrin://localhost/library/book?id=1#top", true},
      {"tavrin://localhost.evil.example/", false},
      {"tavrin://localhost:8081/", false},
      {"tavrin://user@localhost/", false},
      {"tavrin://other/", false},
      {"https://localhost/", false},
      {"https://accounts.google.com/o/oauth2/v2/auth", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(isAppPage(url), expected) << url;
}

}  // namespace
}  // namespace tavrin::context
