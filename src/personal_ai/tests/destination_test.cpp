// The destination allow-list against the case table shared with the web side, and the https rule
// over the URL parser against the serialisations the standard parser gives.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "personal_ai/destination.h"

namespace tavrin::personal_ai {
namespace {

// A missing or empty file makes parse throw, so the tests fail instead of passing over no cases.
nlohmann::json case_table() {
  std::ifstream file(TAVRIN_DESTINATION_CASES);
  return nlohmann::json::parse(file);
}

TEST(AllowedUrl, FollowsTheSharedCaseTable) {
  const auto table = case_table();
  // The loop below would pass on a shortened table, so at least 51 rows are demanded first.
  ASSERT_GT(table["destinations"].size(), 50u);
  for (const auto& c : table["destinations"]) {
    const auto url = c["url"].get<std::string>();
    const auto method = c["method"].get<std::string>();
    // `native` holds the answer expected of this code. Dumping the URL as JSON keeps control
    // characters visible in a failure message.
    EXPECT_EQ(allowed_url(url, method), c["native"].get<bool>())
        << method << " " << nlohmann::json(url).dump() << " (" << c.value("note", "") << ")";
  }
}

TEST(AllowedHeader, FollowsTheSharedCaseTable) {
  const auto table = case_table();
  ASSERT_FALSE(table["headers"].empty());
  for (const auto& c : table["headers"]) {
    EXPECT_EQ(allowed_header(c["host"].get<std::string>(), c["name"].get<std::string>()), c["allowed"].get<bool>())
        << c.dump();
  }
}

TEST(ParseHttpsUrl, SerialisesAsTheStandardParserDoes) {
  struct Case {
    const char* input;
    const char* href;  // nullptr: not an https URL
  };
  const Case cases[] = {
      {"HTTPS://Api.OpenAI.com:443/v1/models", "https://api.openai.com/v1/models"},
      {"https://api.openai.com", "https://api.openai.com/"},
      {"https://h:8443/a/./b/../c?", "https://h:8443/a/c?"},
      {"https://h/a b/\x7f\xc3\xa9?q r'x#frag", "https://h/a%20b/%7F%C3%A9?q%20r%27x#frag"},
      {"https://h/%zz/%41", "https://h/%zz/%41"},
      {"https://u%3A:p@h/", "https://u%3A:p@h/"},
      {"https://@@h/", "https://%40@h/"},
      {"https:\\\\h\\a\\..\\b", "https://h/b"},
      {"https://h/..", "https://h/"},
      {"https://h/a/%2E%2e/", "https://h/"},
      {"https://[::1]:444/", "https://[::1]:444/"},
      {"http://h/", nullptr},
      {"https://h:65536/", nullptr},
      {"https://h h/", nullptr},
      {"https://h%00/", nullptr},
      {"https://%C3%A9.example/", nullptr},
      {"https://:443/", nullptr},
  };
  for (const auto& c : cases) {
    const auto url = parse_https_url(c.input);
    if (c.href == nullptr) {
      EXPECT_FALSE(url) << c.input;
    } else {
      // ASSERT rather than EXPECT, because the next line dereferences the result; a row that fails
      // to parse ends the test here.
      ASSERT_TRUE(url) << c.input;
      EXPECT_EQ(url->href(), c.href) << c.input;
    }
  }
}

}  // namespace
}  // namespace tavrin::personal_ai
