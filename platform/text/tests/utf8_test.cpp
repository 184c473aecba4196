// The one UTF-8 rule: which bytes are text, and how a decoder repairs the rest.

#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin::text {
namespace {

TEST(Utf8, AcceptsWellFormedTextOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain [\"json\"]", true},
      {"\xed\x95\x9c\xea\xb8\x80", true},          // Hangul
      {"\xf0\x9f\x98\x80", true},                  // U+1F600
      {"\xf4\x8f\xbf\xbf", true},                  // U+10FFFF
      {std::string("nul\0inside", 10), true},      // NUL is a valid code point
      {"\xff", false},
      {"\x80", false},                             // continuation without lead
      {"\xc3", false},                             // truncated
      {"\xc0\xaf", false},                         // overlong "/"
      {"\xe0\x80\xaf", false},                     // overlong, three bytes
      {"\xed\xa0\x80", false},                     // surrogate U+D800
      {"\xf4\x90\x80\x80", false},                 // past U+10FFFF
      {"ok\xe2\x82", false},                       // truncated at the end
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

TEST(Utf8, InvalidUtf8IsReplacedAsADecoderDoes) {
  struct Case {
    std::string bytes;
    std::string decoded;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                // overlong form
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE2\x82", "\xEF\xBF\xBD"},                            // cut short at the end
      {"\xE2\x82x", "\xEF\xBF\xBDx"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_utf8(c.bytes), c.decoded) << c.bytes;
}

}  // namespace
}  // namespace tavrin::text
