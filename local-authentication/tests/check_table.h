#pragma once
// Runs a table of calls that must each fail at one particular check: the status, the message,
// the same status without an error pointer, and no output written.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace tavrin::testing_support {

/// Outputs a call may write, pre-filled with values it would never store.
struct Outputs {
  std::uint8_t byte = 0xAB;
  std::int32_t int32 = 0x5EED;
  std::int64_t int64 = 0x5EED5EED;
  double real = -123.5;
  char* text = reinterpret_cast<char*>(0x1);
  void* handle = reinterpret_cast<void*>(0x2);
  std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(0x3);
  std::size_t length = 77;
  std::int32_t* ints = reinterpret_cast<std::int32_t*>(0x4);
  std::size_t count = 88;

  bool untouched() const {
    const Outputs fresh;
    return byte == fresh.byte && int32 == fresh.int32 && int64 == fresh.int64 && real == fresh.real &&
           text == fresh.text && handle == fresh.handle && bytes == fresh.bytes && length == fresh.length &&
           ints == fresh.ints && count == fresh.count;
  }
};

/// One call and the failure it must stop at.
struct CheckCase {
  const char* what;
  std::function<std::int32_t(Outputs&, char**)> call;
  std::int32_t status;
  const char* message;
};

inline void expect_each_fails_at_its_check(const std::vector<CheckCase>& cases) {
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    Outputs outputs;
    char* error = nullptr;
    EXPECT_EQ(c.call(outputs, &error), c.status);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, c.message);
    std::free(error);
    EXPECT_TRUE(outputs.untouched());
    // The same failure without an error pointer reports the status and allocates nothing.
    Outputs again;
    EXPECT_EQ(c.call(again, nullptr), c.status);
    EXPECT_TRUE(again.untouched());
  }
}

}  // namespace tavrin::testing_support
