// The URL parser against the forms a browser gives, its errors, and a generated check that its text
// form reads back to itself.

#include "url/url.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace tavrin::url {
namespace {

TEST(ParseUrl, NormalisesAsABrowserDoes) {
  struct Case {
    const char* input;
    const char* href;
    HostKind kind;
  };
  const Case cases[] = {
      {"HTTPS://Example.COM", "https://example.com/", HostKind::domain},
      {"https://example.com:443/a", "https://example.com/a", HostKind::domain},
      {"https://example.com:0443/a", "https://example.com/a", HostKind::domain},  // leading zeros
      {"https://example.com:/a", "https://example.com/a", HostKind::domain},      // an empty port is none
      {"http://example.com:80/", "http://example.com/", HostKind::domain},
      {"http://example.com:443/", "http://example.com:443/", HostKind::domain},
      {"wss://example.com:443/", "wss://example.com/", HostKind::domain},
      {"ftp://example.com:21/", "ftp://example.com/", HostKind::domain},
      {"  https://example.com/a\tb\n  ", "https://example.com/ab", HostKind::domain},
      {"https:example.com", "https://example.com/", HostKind::domain},
      {"https:////example.com\\a\\b", "https://example.com/a/b", HostKind::domain},
      {"https://example.com/a/./b/../c/%2e%2E/d", "https://example.com/a/d", HostKind::domain},
      {"https://example.com/..", "https://example.com/", HostKind::domain},
      {"https://example.com/a/.", "https://example.com/a/", HostKind::domain},
      {"https://example.com/a b/\x7f\xc3\xa9{}", "https://example.com/a%20b/%7F%C3%A9%7B%7D", HostKind::domain},
      {"https://example.com/%zz/%41", "https://example.com/%zz/%41", HostKind::domain},
      {"https://example.com/?", "https://example.com/?", HostKind::domain},
      {"https://example.com/#", "https://example.com/#", HostKind::domain},
      {"https://example.com/?q=two words&x='\"<>#see `it` \"", "https://example.com/?q=two%20words&x=%27%22%3C%3E#see%20%60it%60%20%22",
       HostKind::domain},
      {"https://example.com/?{a}|b#{a}|b#c", "https://example.com/?{a}|b#{a}|b#c", HostKind::domain},
      {"https://u%3A:p@example.com/", "https://u%3A:p@example.com/", HostKind::domain},
      {"https://@@example.com/", "https://%40@example.com/", HostKind::domain},
      {"https://:@example.com/", "https://example.com/", HostKind::domain},
      {"https://x:y:z@example.com/", "https://x:y%3Az@example.com/", HostKind::domain},
      {"https://exa%4Dple.com./", "https://example.com./", HostKind::domain},
      {"https://b%C3%BCcher.example/", "https://xn--bcher-kva.example/", HostKind::international},
      {"https://\xef\xbd\x81pi.example/", "https://api.example/", HostKind::international},  // full-width "a"
      {"https://0x7f.1/", "https://127.0.0.1/", HostKind::ipv4},
      {"https://127.0.0.1./", "https://127.0.0.1/", HostKind::ipv4},
      {"https://0300.0250.1/", "https://192.168.0.1/", HostKind::ipv4},
      {"https://4294967295/", "https://255.255.255.255/", HostKind::ipv4},
      {"https://[::1]:8080/", "https://[::1]:8080/", HostKind::ipv6},
      {"https://[2001:DB8::1]/", "https://[2001:db8::1]/", HostKind::ipv6},
      {"javascript:alert(1)//example.com/", "javascript:alert(1)//example.com/", HostKind::none},
      {"file:///etc/passwd", "file:///etc/passwd", HostKind::none},
  };
  for (const auto& c : cases) {
    const Url url = parse_url(c.input);
    EXPECT_EQ(url.href(), c.href) << c.input;
    EXPECT_EQ(url.host_kind, c.kind) << c.input;
  }
}

TEST(ParseUrl, KeepsEachPartApart) {
  const Url url = parse_url("HTTPS://User:Secret@Example.COM:8443/a/../b?Q=1#F");
  EXPECT_EQ(url.scheme, "https");
  EXPECT_EQ(url.username, "User");
  EXPECT_EQ(url.password, "Secret");
  EXPECT_EQ(url.host, "example.com");
  EXPECT_EQ(url.port, 8443);
  EXPECT_EQ(url.path, "/b");
  EXPECT_EQ(url.query, "Q=1");
  EXPECT_EQ(url.fragment, "F");

  const Url bare = parse_url("https://example.com");
  EXPECT_FALSE(bare.port);
  EXPECT_FALSE(bare.query);  // no "?" at all, which differs from an empty query
  EXPECT_FALSE(bare.fragment);

  const Url other = parse_url("Mailto:someone@example.com");
  EXPECT_EQ(other.scheme, "mailto");
  EXPECT_EQ(other.path, "someone@example.com");
  EXPECT_TRUE(other.host.empty());
}

TEST(ParseUrl, RefusesWhatABrowserRefuses) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "relative URL without a base"},
      {"/a/b", "relative URL without a base"},
      {"example.com/a", "relative URL without a base"},
      {"1https://example.com/", "relative URL without a base"},
      {"ht tps://example.com/", "relative URL without a base"},
      {"https://", "empty host"},
      {"https:///", "empty host"},
      {"https://user@/a", "empty host"},
      {"https://:443/", "empty host"},
      {"https://example.com:99999/", "invalid port number"},
      {"https://example.com:8a/", "invalid port number"},
      {"https://example.com:1:2/", "invalid port number"},
      {"https://exa mple.com/", "invalid domain character"},
      {"https://a b:c/d@example.com/", "invalid domain character"},  // the first "/" ends the host
      {"https://example.com%00/", "invalid domain character"},
      {"https://a^b.example/", "invalid domain character"},
      {"https://%25.example/", "invalid domain character"},
      {"https://1.2.3.256/", "invalid IPv4 address"},
      {"https://1.2.3.4.5/", "invalid IPv4 address"},
      {"https://0x100000000/", "invalid IPv4 address"},
      {"https://example.09/", "invalid IPv4 address"},
      {"https://[::1/", "invalid IPv6 address"},
      {"https://[]/", "invalid IPv6 address"},
      {"https://[1.2.3.4]/", "invalid IPv6 address"},
      {"https://[::g]/", "invalid IPv6 address"},
      {"https://%C3%28.example/", "invalid international domain name"},  // not UTF-8
      {"https://%C3%A9%00x.example/", "invalid international domain name"},
  };
  for (const auto& [input, error] : cases) {
    try {
      parse_url(input);
      ADD_FAILURE() << input;
    } catch (const UrlParseError& e) {
      EXPECT_STREQ(e.what(), error) << input;
    }
  }
}

// Random URL-like texts built from the pieces the parser treats specially.
std::string random_url(std::mt19937& random) {
  static constexpr std::array<std::string_view, 12> schemes{
      "https://", "http://", "wss://", "ftp://", "HTTPS:", "https:\\\\", "https:///", "ws:", "foo:", "https://u:p@", "https://@", ""};
  static constexpr std::array<std::string_view, 44> pieces{
      "a", "B", "example", ".", "..", "%2e", "%2E%2e", "/", "\\", "?", "#", "@", ":", "[", "]", "::1", "0x7f", "1", "255",
      "256", "443", "%41", "%", "%zz", " ", "\t", "\n", "\x01", "\x7f", "\xc3\xa9", "\xef\xbd\x81", "\xff", "\"", "<", ">",
      "`", "{", "}", "'", "^", "|", ";", "=", "xn--"};
  std::string text(schemes[random() % schemes.size()]);
  const std::size_t count = random() % 14;
  for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

TEST(ParseUrl, ItsTextReadsBackToTheSameUrl) {
  std::mt19937 random(20240611);
  int parsed = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string input = random_url(random);
    std::string href;
    try {
      href = parse_url(input).href();
    } catch (const UrlParseError&) {
      continue;
    }
    ++parsed;
    try {
      const Url again = parse_url(href);
      EXPECT_EQ(again.href(), href) << ::testing::PrintToString(input);
      if (again.host_kind == HostKind::none) continue;
      // What a special URL sends is plain printable ASCII without spaces.
      for (char c : href) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte > 0x20 && byte < 0x7f) << ::testing::PrintToString(href);
      }
    } catch (const UrlParseError& error) {
      ADD_FAILURE() << ::testing::PrintToString(input) << " -> " << ::testing::PrintToString(href) << ": " << error.what();
    }
  }
  EXPECT_GT(parsed, 5000);  // the generator must reach the parser's success paths
}

}  // namespace
}  // namespace tavrin::url
