// Strings, byte buffers and integer arrays as they cross the boundary.

#include <gtest/gtest.h>

#include <cstdlib>

#include "local-authentication/bridge/bridge_error.h"
#include "local-authentication/bridge/outputs.h"
#include "text/utf8.h"

namespace tavrin::la_bridge {
namespace {

void* no_memory(std::size_t) { return nullptr; }

// The status and message a helper raises, or 0 and "" when it does not.
template <class F>
std::pair<std::int32_t, std::string> outcome_of(F&& f) {
  try {
    f();
    return {0, ""};
  } catch (const BridgeFailure& failure) {
    return {failure.status(), failure.message()};
  }
}

TEST(ValidUtf8, KeepsValidTextAndReplacesEachMaximalInvalidPart) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x94\x92", "caf\xC3\xA9 \xF0\x9F\x94\x92"},
      {"\xFF", r},
      {"a\xC3", "a" + r},                // cut short at the end
      {"\xE2\x82x", r + "x"},            // one replacement for the broken prefix
      {"\xED\xA0\x80", r + r + r},       // an encoded surrogate is not text
      {"\xC0\xAF", r + r},               // overlong
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(text::sanitize_utf8(c.in), c.out) << c.in;
}

TEST(StringInputs, RequiredStringsRefuseNullThenEmpty) {
  EXPECT_EQ(outcome_of([] { required_string_in(nullptr, "localized reason"); }),
            std::make_pair(LA_STATUS_INVALID_ARGUMENT + 0, std::string("localized reason must not be null")));
  EXPECT_EQ(outcome_of([] { required_string_in("", "localized reason"); }),
            std::make_pair(LA_STATUS_INVALID_ARGUMENT + 0, std::string("localized reason must not be empty")));
  EXPECT_EQ(required_string_in("ok", "x"), "ok");
  EXPECT_EQ(optional_string_in(nullptr), std::nullopt);
  EXPECT_EQ(optional_string_in(""), std::optional<std::string>(""));
}

TEST(ByteBuffers, AbsentEmptyPresentMissingPointersAndFailedAllocation) {
  using Bytes = std::optional<std::vector<std::uint8_t>>;
  // No value: NULL and 0 through whichever pointer is given, never a complaint.
  std::uint8_t* data = reinterpret_cast<std::uint8_t*>(0x1);
  std::size_t length = 99;
  EXPECT_EQ(outcome_of([&] { bytes_out(std::nullopt, &data, nullptr); }).first, 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(outcome_of([&] { bytes_out(std::nullopt, nullptr, &length); }).first, 0);
  EXPECT_EQ(length, 0u);
  // A value of zero length: status 0, length 0, NULL buffer.
  data = reinterpret_cast<std::uint8_t*>(0x1);
  length = 99;
  bytes_out(Bytes{std::vector<std::uint8_t>{}}, &data, &length);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0u);
  // A value needs both pointers.
  EXPECT_EQ(outcome_of([&] { bytes_out(Bytes{{1, 2}}, &data, nullptr); }),
            std::make_pair(LA_STATUS_INVALID_ARGUMENT + 0, std::string("missing output pointers for byte buffer")));
  // A real copy the caller frees.
  bytes_out(Bytes{{1, 2, 3}}, &data, &length);
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(data[2], 3);
  std::free(data);
  EXPECT_EQ(outcome_of([&] { bytes_out(Bytes{{1}}, &data, &length, no_memory); }),
            std::make_pair(LA_STATUS_BRIDGE_FAILED + 0, std::string("malloc failed")));
}

TEST(Int32Arrays, CountFirstNullWhenEmptyAndBothPointersRequired) {
  std::int32_t* items = reinterpret_cast<std::int32_t*>(0x1);
  std::size_t count = 99;
  int32_array_out({}, &items, &count);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(count, 0u);
  int32_array_out({-7, 4}, &items, &count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(items[0], -7);
  EXPECT_EQ(items[1], 4);
  std::free(items);
  EXPECT_EQ(outcome_of([&] { int32_array_out({}, nullptr, &count); }),
            std::make_pair(LA_STATUS_INVALID_ARGUMENT + 0, std::string("missing output pointers for int32 array")));
  EXPECT_EQ(outcome_of([&] { int32_array_out({1}, &items, &count, no_memory); }).second, "malloc failed");
}

TEST(StringOutputs, CopyOrNullAndFailedAllocation) {
  char* out = reinterpret_cast<char*>(0x1);
  string_out(&out, std::nullopt);
  EXPECT_EQ(out, nullptr);
  string_out(&out, std::string("done"));
  EXPECT_STREQ(out, "done");
  std::free(out);
  EXPECT_EQ(outcome_of([&] { string_out(&out, std::string("x"), no_memory); }).second, "malloc failed");
}

}  // namespace
}  // namespace tavrin::la_bridge
