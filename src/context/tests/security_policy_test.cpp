// The policy rewrite of an HTML response: directives parsed, fresh nonces, hashes after 'self'.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tavrin/context/configuration.h"
#include "tavrin/context/security_policy.h"
#include "test_support.h"

namespace tavrin::context {
namespace {

// The placeholder stands where the nonce value goes, so once it is replaced by a number the
// element has the form that noncesIn looks for.
const std::string kStyle = "<style nonce=\"" + std::string(kStyleNoncePlaceholder) + "\">a{}</style>";
const std::string kScript = "<script nonce=\"" + std::string(kScriptNoncePlaceholder) + "\">1</script>";

// Collects the decimal nonces in page order, so an index into the result says which element a
// nonce belongs to.
std::vector<std::string> noncesIn(const std::string& body) {
  std::vector<std::string> out;
  // The iterator keeps a pointer to the expression, so it needs a named object that lives through
  // the loop.
  std::regex nonce(R"re(nonce="(\d+)")re");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), nonce); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1].str());
  }
  return out;
}

// A repeated name takes the new sources but keeps its first position: img-src stays second with
// "x", ahead of script-src. Empty pieces between semicolons vanish, and writing uses single spaces
// and no final semicolon.
TEST(PolicyDirectives, ParseSplitsTrimsAndReplacesRepeatedNames) {
  Directives parsed = parseDirectives("  default-src 'self' ;img-src  data:   blob:;; script-src a; img-src x;  ");
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[0].name, "default-src");
  EXPECT_EQ(parsed[0].sources, std::vector<std::string>{"'self'"});
  EXPECT_EQ(parsed[1].name, "img-src");
  EXPECT_EQ(parsed[1].sources, std::vector<std::string>{"x"});  // the later one replaced the earlier
  EXPECT_EQ(parsed[2].sources, std::vector<std::string>{"a"});
  EXPECT_EQ(writeDirectives(parsed), "default-src 'self'; img-src x; script-src a");
  EXPECT_EQ(writeDirectives(parseDirectives("upgrade-insecure-requests")), "upgrade-insecure-requests");
  EXPECT_TRUE(parseDirectives(" ; ").empty());
}

// The result is compared as text, so with nothing to add, even the spacing and order of the
// configured policies must survive.
TEST(PolicyRewrite, PageWithoutPlaceholdersOrHashesKeepsThePolicy) {
  for (const auto& policy : {makeConfiguration().security.productionPolicy, makeConfiguration().security.developmentPolicy}) {
    PolicyRewrite rewrite = applyPolicy(policy, "<p>plain</p>", {});
    EXPECT_EQ(rewrite.body, "<p>plain</p>");
    EXPECT_EQ(rewrite.policy, policy);
  }
}

TEST(PolicyRewrite, EachResponseGetsFreshNoncesWrittenIntoThePage) {
  const std::string page = kStyle + kScript + kStyle;
  // Kept across all 20 responses of three nonces each, so the 60 values must differ within a page
  // as well as between pages.
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    PolicyRewrite rewrite = applyPolicy("script-src 'self'; style-src 'self' 'unsafe-inline'", page, {});
    auto nonces = noncesIn(rewrite.body);
    ASSERT_EQ(nonces.size(), 3u);
    for (const auto& n : nonces) {
      EXPECT_TRUE(seen.insert(n).second) << "nonce reused: " << n;
      // stoull throws when the value does not fit in 64 bits, so this also bounds the nonce's
      // length.
      EXPECT_NO_THROW((void)std::stoull(n));  // a 64-bit unsigned number in decimal
    }
    auto directives = testing::policyMap(rewrite.policy);
    // Nonces appear in page order: two style nonces, one script nonce.
    EXPECT_EQ(directives["style-src"], (std::vector<std::string>{"'self'", "'unsafe-inline'", "'nonce-" + nonces[0] + "'",
                                                                 "'nonce-" + nonces[2] + "'"}));
    EXPECT_EQ(directives["script-src"], (std::vector<std::string>{"'self'", "'nonce-" + nonces[1] + "'"}));
  }
}

TEST(PolicyRewrite, HashesAndNoncesGoAfterSelfWhichIsNeverRepeated) {
  struct Case {
    std::string policy;
    std::string page;
    std::vector<std::string> scriptHashes;
    std::vector<std::string> expectedScriptSrc;  // with "N" for the nonce
    std::string expectedStyleSrc;               // "" when absent
  };
  const std::vector<Case> cases = {
      {"script-src 'self' https://tags.example", "", {"'sha256-A'", "'sha256-B'"},
       {"'self'", "https://tags.example", "'sha256-A'", "'sha256-B'"}, ""},
      {"script-src https://tags.example", "", {"'sha256-A'"}, {"https://tags.example", "'self'", "'sha256-A'"}, ""},
      {"default-src 'self'", "", {"'sha256-A'"}, {"'self'", "'sha256-A'"}, ""},  // created when absent
      {"default-src 'self'", kStyle, {}, {}, "'self' N"},
      {"script-src 'self'", kScript, {"'sha256-A'"}, {"'self'", "N", "'sha256-A'"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.policy + " | " + c.page);
    PolicyRewrite rewrite = applyPolicy(c.policy, c.page, c.scriptHashes);
    auto nonces = noncesIn(rewrite.body);
    // The nonce is known only after the rewrite, so the cases write "N" and it is filled in here.
    // at(0) suffices because a page in these cases has at most one placeholder, and it throws if
    // none was replaced.
    auto withNonce = [&](std::string source) { return source == "N" ? "'nonce-" + nonces.at(0) + "'" : source; };
    auto directives = testing::policyMap(rewrite.policy);
    std::vector<std::string> expected;
    for (const auto& s : c.expectedScriptSrc) expected.push_back(withNonce(s));
    if (expected.empty()) {
      // Absence is tested with contains() because indexing would create the entry.
      EXPECT_FALSE(directives.contains("script-src"));
    } else {
      EXPECT_EQ(directives["script-src"], expected);
    }
    if (c.expectedStyleSrc.empty()) {
      EXPECT_FALSE(directives.contains("style-src"));
    } else {
      EXPECT_EQ(directives["style-src"], (std::vector<std::string>{"'self'", withNonce("N")}));
    }
    // default-src must stay untouched even when a directive that would otherwise fall back to it
    // is created.
    EXPECT_EQ(directives["default-src"], testing::policyMap(c.policy)["default-src"]);
  }
}

// Style hashes are a separate last argument. 'unsafe-inline' keeps its place, then the missing
// 'self' is added, then the hash.
TEST(PolicyRewrite, StyleHashesGoToStyleSrc) {
  PolicyRewrite rewrite = applyPolicy("style-src 'unsafe-inline'", "", {}, {"'sha256-S'"});
  EXPECT_EQ(testing::policyMap(rewrite.policy)["style-src"],
            (std::vector<std::string>{"'unsafe-inline'", "'self'", "'sha256-S'"}));
}

}  // namespace
}  // namespace tavrin::context
