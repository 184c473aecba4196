#include "frame/frame_commands.h"
#include "shell/invocation.h"
#include "url/url.h"

#include <gtest/gtest.h>

namespace tavrin::frame {
namespace {

using url::parse_url;
using url::UrlParseError;

std::string verdict(const SignInProvider& provider, const std::string& url) {
  try {
    check_authorization_url(provider, url);
    return "accepted";
  } catch (const shell::CommandError& error) {
    return error.what();
  }
}

TEST(SignInUrls, AcceptOnlyTheProvidersEndpoint) {
  const std::string google = "invalid Google authorization URL";
  const std::string apple = "invalid Apple authorization URL";
  const std::tuple<const SignInProvider*, std::string, std::string> cases[] = {
      {&google_sign_in, "https://accounts.google.com/o/oauth2/v2/auth?client_id=1&scope=a+b", "accepted"},
      {&google_sign_in, "https://accounts.google.com/o/oauth2/v2/auth", "accepted"},
      {&google_sign_in, "https://accounts.google.com:443/o/oauth2/v2/auth", "accepted"},  // default port dropped
      {&google_sign_in, "HTTPS://Accounts.Google.COM/o/oauth2/v2/auth", "accepted"},      // parsed host is lower case
      {&google_sign_in, "https://accounts.google.com/o/oauth2/v2/auth#frag?x", "accepted"},
      {&google_sign_in, "  https://accounts.google.com/o/oauth2/./v2/auth  ", "accepted"},
      {&google_sign_in, "https://accounts.google.com/o/oauth2/v2/x/../auth", "accepted"},
      {&google_sign_in, "https:\\\\accounts.google.com\\o\\oauth2\\v2\\auth", "accepted"},
      {&google_sign_in, "https://accounts.google.com:8443/o/oauth2/v2/auth", google},
      {&google_sign_in, "http://accounts.google.com/o/oauth2/v2/auth", google},
      {&google_sign_in, "https://user@accounts.google.com/o/oauth2/v2/auth", google},
      {&google_sign_in, "https://:secret@accounts.google.com/o/oauth2/v2/auth", google},
      {&google_sign_in, "https://accounts.google.com/o/oauth2/v2/auth/", google},
      {&google_sign_in, "https://accounts.google.com.evil.example/o/oauth2/v2/auth", google},
      {&google_sign_in, "https://evil.example/o/oauth2/v2/auth?https://accounts.google.com", google},
      {&google_sign_in, "https://appleid.apple.com/auth/authorize", google},
      {&google_sign_in, "https://accounts.google.com/O/oauth2/v2/auth", google},
      {&google_sign_in, "accounts.google.com/o/oauth2/v2/auth", "relative URL without a base"},
      {&google_sign_in, "javascript:alert(1)//accounts.google.com/o/oauth2/v2/auth", google},
      {&google_sign_in, "file:///o/oauth2/v2/auth", google},
      {&google_sign_in, "https://accounts.google.com:99999/o/oauth2/v2/auth", "invalid port number"},
      {&google_sign_in, "https://accounts.google.com:8a/o/oauth2/v2/auth", "invalid port number"},
      {&google_sign_in, "https:///o/oauth2/v2/auth", google},  // extra slashes are skipped: the host is "o"
      {&google_sign_in, "https://", "empty host"},
      {&google_sign_in, "https://acc ounts.google.com/o/oauth2/v2/auth", "invalid domain character"},
      {&apple_sign_in, "https://appleid.apple.com/auth/authorize?client_id=com.holbek.tavrin&state=s", "accepted"},
      {&apple_sign_in, "https://appleid.apple.com:443/auth/authorize", "accepted"},
      {&apple_sign_in, "https://appleid.apple.com:8443/auth/authorize", apple},
      {&apple_sign_in, "http://appleid.apple.com/auth/authorize", apple},
      {&apple_sign_in, "https://a@appleid.apple.com/auth/authorize", apple},
      {&apple_sign_in, "https://appleid.apple.com/auth/authorize/", apple},
      {&apple_sign_in, "https://accounts.google.com/o/oauth2/v2/auth", apple},
  };
  for (const auto& [provider, url, expected] : cases) EXPECT_EQ(verdict(*provider, url), expected) << url;
}

// What reaches the browser for a link the page asks to open, or the refusal.
std::string opened(const std::string& url) {
  std::string seen = "(nothing opened)";
  try {
    open_external_link(url, [&](const std::string& text) { seen = text; });
    return seen;
  } catch (const shell::CommandError& error) {
    return std::string("refused: ") + error.what() + (seen == "(nothing opened)" ? "" : " after opening");
  }
}

TEST(ExternalLinks, OpenOnlyWebAddressesInTheirParsedForm) {
  const std::string refused = "refused: invalid external link";
  const std::pair<std::string, std::string> cases[] = {
      {"http://example.com/a b", "http://example.com/a%20b"},
      {"https://example.com/path?q=1#part", "https://example.com/path?q=1#part"},
      {"HTTPS://Example.COM", "https://example.com/"},
      {"  http://localhost:8080/notes  ", "http://localhost:8080/notes"},
      {"https://example.com/--help", "https://example.com/--help"},
      {"javascript:alert(1)", refused},
      {"file:///etc/passwd", refused},
      {"mailto:a@example.com", refused},
      {"ftp://example.com/", refused},
      {"https://user:secret@example.com/", refused},
      {"https://user@example.com/", refused},
      {"example.com", refused},
      {"", refused},
      {"-a https://example.com", refused},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(opened(url), expected) << url;
}

TEST(UrlParser, NormalisesHostsLikeABrowser) {
  EXPECT_EQ(parse_url("https://0x7f.1/").host, "127.0.0.1");
  EXPECT_EQ(parse_url("https://b%C3%BCcher.example/").host, "xn--bcher-kva.example");
  EXPECT_EQ(parse_url("https://[::1]:8080/").host, "[::1]");
  EXPECT_EQ(parse_url("https://[::1]:8080/").port, 8080);
  EXPECT_THROW(parse_url("https://1.2.3.256/"), UrlParseError);
  EXPECT_EQ(parse_url("https://a.example/b c/%2e%2E/d").path, "/d");
}

}  // namespace
}  // namespace tavrin::frame
