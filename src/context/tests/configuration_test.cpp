// The compiled configuration, package information, default icon and the start-up context.
#include <gtest/gtest.h>

#include <sodium.h>

#include <algorithm>

#include "tavrin/context/security_policy.h"
#include "tavrin/context/startup_context.h"
#include "test_support.h"

namespace tavrin::context {
namespace {

TEST(Configuration, IdentityAndTheOneWindowEntryThatIsNeverCreated) {
  Configuration config = makeConfiguration();
  EXPECT_EQ(config.identity.productName, "Tavrin");
  EXPECT_EQ(config.identity.version, "1.1.1");
  EXPECT_EQ(config.identity.identifier, "com.holbek.tavrin");
  // front() needs at least one entry, so a wrong count has to end the test here.
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowEntry& main = config.windows.front();
  EXPECT_FALSE(main.create) << "the shell must not open a window from the configuration";
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Tavrin");
  EXPECT_EQ(main.width, 1180.0);
  EXPECT_EQ(main.height, 780.0);
  EXPECT_EQ(main.minWidth, 720.0);
  EXPECT_EQ(main.minHeight, 560.0);
  EXPECT_EQ(config.build.developmentAddress, "http://localhost:8081/");
  EXPECT_EQ(config.build.developmentUrl.port, 8081);
  EXPECT_EQ(config.iconFiles, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                        "icons/icon.icns", "icons/icon.ico"}));
}

// The key is base64 twice over. The outer layer, 152 characters for at most 114 bytes, holds the
// text of a minisign key file; the second line of that text is base64 again and holds the binary
// key.
TEST(Configuration, UpdaterHasOneFeedAndAMinisignPublicKey) {
  Configuration config = makeConfiguration();
  ASSERT_EQ(config.updater.endpoints.size(), 1u) << "there is no fallback feed";
  ParsedUrl feed = parseAbsoluteUrl(config.updater.endpoints[0]);
  EXPECT_EQ(feed.scheme, "https");
  EXPECT_EQ(feed.path, "/updates/desktop/stable/latest.json");

  const std::string& key = config.updater.pubkey;
  ASSERT_EQ(key.size(), 152u);
  // sodium_init returns 1 when the library is already initialised, so both 0 and 1 count as
  // success and only a negative result fails.
  ASSERT_EQ(sodium_init() >= 0, true);
  // Decoded base64 is shorter than its input, so a buffer of the input's size is large enough; it
  // is cut to the real length afterwards.
  std::string file(key.size(), '\0');
  size_t length = 0;
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), key.data(), key.size(), nullptr,
                              &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  file.resize(length);
  ASSERT_TRUE(file.starts_with("untrusted comment: ")) << file;
  // Only the key line may reach the second decoding, because no characters to ignore are passed
  // and a line break is not part of the base64 alphabet. A missing final newline does no harm:
  // find then returns npos and substr keeps the rest.
  std::string keyLine = file.substr(file.find('\n') + 1);
  keyLine = keyLine.substr(0, keyLine.find('\n'));
  // Larger than the expected 42 bytes, so that a somewhat longer key fails on the length check
  // below and not for lack of room.
  unsigned char raw[64];
  ASSERT_EQ(sodium_base642bin(raw, sizeof raw, keyLine.data(), keyLine.size(), nullptr, &length, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  // Two bytes of algorithm, eight of key id and 32 of key make 42.
  EXPECT_EQ(length, 42u) << "algorithm, key id and an Ed25519 key";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 2), "Ed");

  // ordered_json keeps insertion order, so comparing the dumps fixes the order of the keys as well
  // as their values.
  nlohmann::ordered_json expected = {{"endpoints", config.updater.endpoints},
                                     {"pubkey", key},
                                     {"windows", {{"installMode", "passive"}}}};
  EXPECT_EQ(config.extensionSettings("updater").dump(), expected.dump());
  // An extension without settings yields null, not an empty object.
  EXPECT_TRUE(config.extensionSettings("dialog").is_null());
}

TEST(Configuration, PoliciesAsConfigured) {
  Configuration config = makeConfiguration();
  const std::string& dev = config.security.developmentPolicy;
  EXPECT_EQ(dev.size(), 443u);
  // The names are compared on the parsed list because it keeps the order of the policy text;
  // policyMap sorts by name and would hide a reordering.
  Directives production = parseDirectives(config.security.productionPolicy);
  std::vector<std::string> names;
  for (const auto& d : production) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "base-uri", "connect-src", "font-src", "form-action",
                                             "frame-ancestors", "frame-src", "img-src", "object-src", "script-src",
                                             "style-src", "style-src-elem", "style-src-attr", "worker-src"}));
  auto prod = testing::policyMap(config.security.productionPolicy);
  ASSERT_EQ(prod["script-src"].size(), 4u);
  EXPECT_EQ(prod["script-src"][0], "'self'");
  EXPECT_TRUE(prod["script-src"][1].starts_with("https://"));
  EXPECT_EQ(prod["script-src"][2], "'wasm-unsafe-eval'");
  EXPECT_EQ(prod["script-src"][3], "'unsafe-eval'");

  // The development policy differs in connect-src and script-src only.
  auto devMap = testing::policyMap(dev);
  // This must come before the loop: indexing devMap with an unknown name adds an entry. Equal
  // counts here and matching sources for each production name together rule out extra directives
  // in the development policy.
  EXPECT_EQ(devMap.size(), prod.size());
  for (const auto& [name, sources] : prod) {
    if (name == "connect-src") {
      // The two local wildcards are appended to the production sources, so their position at the
      // end is checked too.
      auto widened = sources;
      widened.insert(widened.end(), {"http://localhost:*", "ws://localhost:*"});
      EXPECT_EQ(devMap[name], widened);
    } else if (name == "script-src") {
      // Here the development list is no extension: the https source and 'wasm-unsafe-eval' of
      // production are absent.
      EXPECT_EQ(devMap[name], (std::vector<std::string>{"'self'", "'unsafe-eval'"}));
    } else {
      EXPECT_EQ(devMap[name], sources) << name;
    }
  }
  EXPECT_TRUE(config.security.modifyScriptSrc);
  EXPECT_TRUE(config.security.modifyStyleSrc);
  EXPECT_FALSE(config.security.freezePrototype);
}

TEST(PackageInfo, VersionParsedAndAuthorsEmpty) {
  PackageInfo package = makePackageInfo(makeConfiguration());
  EXPECT_EQ(package.name, "Tavrin");
  EXPECT_EQ(package.version, (SemanticVersion{1, 1, 1, "", ""}));
  EXPECT_EQ(package.authors, "");
  EXPECT_EQ(package.description, "Tavrin desktop shell");
  EXPECT_EQ(package.packageName, "tavrin");
}

// A numeric part or numeric pre-release piece may not begin with 0, hence "01.2.3" and "1.2.3-01"
// are refused, though build text may. The twenty nines exceed 64 bits and must also end in
// invalid_argument, not in a wrapped number or another exception type.
TEST(SemanticVersion, ParsesAndRefuses) {
  EXPECT_EQ(parseSemanticVersion("0.10.2"), (SemanticVersion{0, 10, 2, "", ""}));
  EXPECT_EQ(parseSemanticVersion("1.2.3-rc.1+build.5"), (SemanticVersion{1, 2, 3, "rc.1", "build.5"}));
  EXPECT_EQ(parseSemanticVersion("1.2.3+001"), (SemanticVersion{1, 2, 3, "", "001"}));  // build may lead with 0
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+",
                          "v1.2.3", " 1.2.3", "1.2.3-é", "99999999999999999999.0.0"}) {
    EXPECT_THROW(parseSemanticVersion(bad), std::invalid_argument) << bad;
  }
}

// Scheme and host are lowered, an absent path becomes "/", and an IPv6 host keeps its brackets.
// Refused are, among others, a missing "://", a user name, an unclosed bracket and port 99999,
// which is above 65535.
TEST(AbsoluteUrl, ParsesAndRefuses) {
  ParsedUrl url = parseAbsoluteUrl("HTTP://LocalHost:8081");
  EXPECT_EQ(url.scheme, "http");
  EXPECT_EQ(url.host, "localhost");
  EXPECT_EQ(url.port, 8081);
  EXPECT_EQ(url.path, "/");
  EXPECT_EQ(parseAbsoluteUrl("https://[::1]/a?b").host, "[::1]");
  for (const char* bad : {"", "localhost:8081", "://x", "http://", "http://a b/", "http://x:99999/", "http://x:1a/",
                          "http://user@x/", "1http://x/", "http://[::1/"}) {
    EXPECT_THROW(parseAbsoluteUrl(bad), std::invalid_argument) << bad;
  }
}

TEST(StartupContext, HoldsEverythingTheShellNeeds) {
  testing::OwnedTable owned;
  owned.add("/index.html", "<style nonce=\"" + std::string(kStyleNoncePlaceholder) + "\"></style>");
  // The table's entries point into strings held by owned, so owned is declared first and outlives
  // the context.
  StartupContext context = buildContext(owned.build());
  EXPECT_EQ(context.config().identity.productName, "Tavrin");
  EXPECT_EQ(context.packageInfo().version, (SemanticVersion{1, 1, 1, "", ""}));
  EXPECT_EQ(context.grant().commands().size(), 98u);
  EXPECT_TRUE(context.assets().contains("/index.html"));

  const DefaultIcon& icon = context.defaultIcon();
  EXPECT_EQ(icon.rgba.size(), 4096u);
  EXPECT_EQ(DefaultIcon::width * DefaultIcon::height * 4, 4096);
  EXPECT_EQ(icon.rgba[3], 0) << "rounded corner is transparent";
  // Four bytes per pixel, alpha last: row 16, column 16 is pixel 528, whose alpha sits at index
  // 2115. The icon must be opaque there, near its centre.
  EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 0xFF);

  AssetResponse page = context.requestAsset("tavrin://localhost/");
  // The policy is the third header of an HTML answer; at() throws if it is missing instead of
  // reading past the end.
  auto csp = testing::policyMap(page.headers.at(2).second);
  // This table was built without script hashes and its page has no script, so script-src stays as
  // configured, while style-src gains one nonce.
  EXPECT_EQ(csp["script-src"], testing::policyMap(context.config().security.productionPolicy)["script-src"]);
  EXPECT_EQ(csp["style-src"].size(), 3u);
}

}  // namespace
}  // namespace tavrin::context
