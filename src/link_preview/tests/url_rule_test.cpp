// The URL rule, the resolved-address policy, the decoding of page text and opening links.

#include "link_preview/address_policy.h"
#include "link_preview/link_preview.h"
#include "link_preview/url_rule.h"
#include "shell/invocation.h"
#include "text/utf8.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <netinet/in.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

namespace tavrin::link_preview {
namespace {

// The page's check (previewUrl) follows the same table: what it asks for is what the shell requests.
TEST(UrlRule, FollowsTheSharedCaseTable) {
  // The path is fixed at build time. A missing file makes the parse throw, and the size check
  // keeps a nearly empty table from passing without testing much.
  std::ifstream file(TAVRIN_URL_RULE_CASES);
  const auto table = nlohmann::json::parse(file);
  ASSERT_GT(table["cases"].size(), 20u);
  for (const auto& c : table["cases"]) {
    const auto url = c["url"].get<std::string>();
    const auto parsed = parse_allowed(url);
    // A null href in the table means that the rule must refuse the URL. The message below may
    // dereference the result because GoogleTest evaluates it only when the expectation fails, that
    // is, when there is a value.
    if (c["href"].is_null()) {
      EXPECT_FALSE(parsed) << url << " gave " << parsed->href();
    } else {
      // An assertion rather than an expectation, since the next lines dereference the result.
      ASSERT_TRUE(parsed) << url;
      EXPECT_EQ(parsed->href(), c["href"].get<std::string>()) << url;
      // What it requests passes the rule again unchanged.
      EXPECT_EQ(parse_allowed(parsed->href())->href(), parsed->href()) << url;
    }
  }
}

TEST(UrlRule, TextIsTheNormalisedForm) {
  // Scheme and host are lower-cased, and an empty path becomes "/".
  EXPECT_EQ(parse_allowed("HTTPS://Example.COM")->href(), "https://example.com/");
  // Query and fragment are percent-encoded as browsers send them, so libcurl accepts the request.
  EXPECT_EQ(parse_allowed("https://example.com/search?q=two words&x=\"<>\"#see also `this`")->href(),
            "https://example.com/search?q=two%20words&x=%22%3C%3E%22#see%20also%20%60this%60");
  // The apostrophe is encoded in the query, and the two UTF-8 bytes of the accented letter become
  // %C3%A9 in both query and fragment.
  EXPECT_EQ(parse_allowed("https://example.com/?it's=caf\xC3\xA9#caf\xC3\xA9")->href(),
            "https://example.com/?it%27s=caf%C3%A9#caf%C3%A9");
  // Existing escapes are not encoded a second time: %20 does not turn into %2520. Braces and the
  // bar stay as they are.
  EXPECT_EQ(parse_allowed("https://example.com/?a=%20b&c={d}|e#%41")->href(), "https://example.com/?a=%20b&c={d}|e#%41");
  // Port 443 is the default for https and is dropped, and "/a/../b" resolves to "/b"; the next
  // case keeps 8443 because it is not the default.
  EXPECT_EQ(parse_allowed("https://example.com:443/a/../b?q=1#f")->href(), "https://example.com/b?q=1#f");
  EXPECT_EQ(parse_allowed("https://example.com:8443/x")->href(), "https://example.com:8443/x");
}

// Builds the socket address that the policy functions take. Both pointers view the same zeroed
// storage, and the family is set only once inet_pton() has accepted the text, IPv4 first and then
// IPv6. Text that is neither gives nothing.
std::optional<sockaddr_storage> address(const char* text) {
  sockaddr_storage storage{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    return storage;
  }
  if (inet_pton(AF_INET6, text, &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    return storage;
  }
  return std::nullopt;
}

TEST(AddressPolicy, OnlyPublicAddressesAreReachable) {
  struct Case {
    const char* address;
    bool is_public;
    bool loopback;
  };
  const Case cases[] = {
      {"93.184.216.34", true, false},     {"2606:2800:220:1::1", true, false},
      {"127.0.0.1", false, true},         {"127.3.4.5", false, true},
      {"::1", false, true},               {"::ffff:127.0.0.1", false, true},
      {"10.1.2.3", false, false},         {"172.16.0.1", false, false},
      {"172.31.255.255", false, false},   {"172.32.0.1", true, false},
      {"192.168.1.1", false, false},      {"169.254.169.254", false, false},
      {"0.0.0.0", false, false},          {"::", false, false},
      {"fc00::1", false, false},          {"fd12::1", false, false},
      {"fe80::1", false, false},          {"::ffff:10.0.0.1", false, false},
      {"::ffff:8.8.8.8", true, false},    {"224.0.0.1", false, false},
      // Shared (carrier NAT) space and benchmarking networks, with their edges.
      {"100.64.0.1", false, false},       {"100.127.255.255", false, false},
      {"100.63.255.255", true, false},    {"100.128.0.1", true, false},
      {"198.18.0.1", false, false},       {"198.19.255.255", false, false},
      {"198.17.255.255", true, false},    {"198.20.0.1", true, false},
      {"192.0.0.8", false, false},        {"192.0.2.1", false, false},
      {"198.51.100.7", false, false},     {"203.0.113.9", false, false},
      {"240.0.0.1", false, false},        {"255.255.255.255", false, false},
      // IPv6 forms that reach an IPv4 host, or no public host: refused whatever they carry.
      {"64:ff9b::a00:1", false, false},   {"64:ff9b::808:808", false, false},
      {"64:ff9b:1::1", false, false},     {"2002:a00:1::1", false, false},
      {"2002:808:808::1", false, false},  {"::10.0.0.1", false, false},
      {"::8.8.8.8", false, false},        {"2001::1", false, false},
      {"2001:db8::1", false, false},      {"100::1", false, false},
      {"fec0::1", false, false},          {"feff::1", false, false},
      {"ff02::1", false, false},          {"2001:4860:4860::8888", true, false},
      // The special-purpose registries: IPv4-translated, IETF assignments (benchmarking among them), the
      // newer documentation and segment-routing blocks, the 6to4 relay anycast, and the unassigned space.
      {"::ffff:0:8.8.8.8", false, false}, {"::ffff:0:a00:1", false, false},
      {"2001:2::1", false, false},        {"2001:1ff:ffff::1", false, false},
      {"2001:200::1", true, false},       {"3fff::1", false, false},
      {"3fff:fff::1", false, false},      {"3fff:1000::1", true, false},
      {"5f00::1", false, false},          {"4000::1", false, false},
      {"1000::1", false, false},          {"e000::1", false, false},
      {"100:0:0:1::1", false, false},     {"192.88.99.1", false, false},
      {"::ffff:192.88.99.1", false, false}, {"192.88.98.1", true, false},
      {"3ffe:ffff::1", true, false},      {"2a00:1450:4001::1", true, false},
  };
  for (const auto& c : cases) {
    auto storage = address(c.address);
    ASSERT_TRUE(storage) << c.address;
    // Points into the optional's own storage, so that has to stay alive through both calls below.
    const auto* raw = reinterpret_cast<const sockaddr*>(&*storage);
    EXPECT_EQ(is_public_address(raw), c.is_public) << c.address;
    EXPECT_EQ(is_loopback_address(raw), c.loopback) << c.address;
  }
}

// The number of replacements matters, not just their presence. E2 82 is a good start of a
// three-byte sequence, so when "x" cuts it short the two bytes give one replacement and "x" is
// kept. In ED A0 80 the second byte is already out of range after ED, so each of the three bytes
// is replaced by itself.
TEST(PageText, InvalidBytesBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xEA\xB8\x80 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xEA\xB8\x80 \xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xC3", r},                           // cut short at the end
      {"\xE2\x82" "x", r + "x"},              // one replacement for the truncated sequence
      {"\xED\xA0\x80", r + r + r},            // an encoded surrogate is three bad bytes
      {"\xC0\xAF", r + r},                    // overlong
      {"\xF4\x90\x80\x80", r + r + r + r},    // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(text::sanitize_utf8(c.bytes), c.text);
}

TEST(OpenPreviewLink, OpensTheNormalisedUrlAsOneArgument) {
  std::vector<std::string> opened;
  // An empty optional is the opener's sign of success; a string in it means failure.
  const LinkOpener recorder = [&](const std::string& url) -> std::optional<std::string> {
    opened.push_back(url);
    return std::nullopt;
  };
  // Success is a JSON null. The opener gets the normalised text, with the blank in the path as
  // %20, not the text that was passed in.
  EXPECT_TRUE(open_preview_link("HTTPS://Example.COM/a b?x=1", recorder).is_null());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://example.com/a%20b?x=1");

  // In order: a scheme other than https, localhost, an IP address as host, and a scheme that is
  // not for web pages at all.
  for (const char* refused : {"http://example.com/", "https://localhost/", "https://10.0.0.1/", "javascript:alert(1)"}) {
    try {
      open_preview_link(refused, recorder);
      ADD_FAILURE() << refused;
    } catch (const shell::CommandError& error) {
      EXPECT_STREQ(error.what(), "invalid_url");
    }
  }
  // Still the one URL from above, so the refusals happened before the opener was called.
  EXPECT_EQ(opened.size(), 1u);

  // The opener's own message does not reach the caller, who sees only the code open_failed.
  const LinkOpener broken = [](const std::string&) -> std::optional<std::string> { return "no opener"; };
  try {
    open_preview_link("https://example.com/", broken);
    ADD_FAILURE();
  } catch (const shell::CommandError& error) {
    EXPECT_STREQ(error.what(), "open_failed");
  }
}

// The switch is an environment variable changed while the test runs, so the order of the steps
// matters: refused while unset, opened once set, then unset again.
TEST(OpenPreviewLink, TestBuildsOpenTheLoopbackStandInOnlyWhenSwitchedOn) {
  std::vector<std::string> opened;
  const LinkOpener recorder = [&](const std::string& url) -> std::optional<std::string> {
    opened.push_back(url);
    return std::nullopt;
  };
  // True only for the invalid_url error; a URL that was opened, or that failed with another code,
  // gives false.
  const auto refused = [&](const char* url) {
    try {
      open_preview_link(url, recorder);
      return false;
    } catch (const shell::CommandError& error) {
      return std::string(error.what()) == "invalid_url";
    }
  };
  ASSERT_EQ(unsetenv("TAVRIN_TEST_ALLOW_LOOPBACK"), 0);
  EXPECT_TRUE(refused("https://127.0.0.1:3000/en/terms/"));
  ASSERT_EQ(setenv("TAVRIN_TEST_ALLOW_LOOPBACK", "1", 1), 0);
  EXPECT_TRUE(open_preview_link("https://127.0.0.1:3000/en/terms/", recorder).is_null());
  for (const char* url : {"https://10.0.0.1/", "https://[::1]/", "https://localhost/", "http://127.0.0.1/", "https://u@127.0.0.1/"}) {
    EXPECT_TRUE(refused(url)) << url;
  }
  EXPECT_FALSE(parse_allowed("https://127.0.0.1:3000/en/terms/").has_value());  // previews still refuse it
  // The variable belongs to the whole process and would otherwise stay on for the tests that run
  // later.
  ASSERT_EQ(unsetenv("TAVRIN_TEST_ALLOW_LOOPBACK"), 0);
  // Comparing the whole list also shows that none of the refused URLs reached the opener, and that
  // port and path were passed on unchanged.
  EXPECT_EQ(opened, std::vector<std::string>{"https://127.0.0.1:3000/en/terms/"});
}

}  // namespace
}  // namespace tavrin::link_preview
