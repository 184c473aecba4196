#pragma once
// How strings, booleans, byte buffers and integer arrays cross the boundary.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::la_bridge {

/// The allocator behind every output buffer (malloc; tests pass one that fails).
using Allocate = void* (*)(std::size_t);

/// One byte for a boolean output: exactly 1 or 0.
inline std::uint8_t byte_of(bool value) { return value ? 1 : 0; }

/// A string input as valid UTF-8 (invalid sequences become U+FFFD); NULL is no value.
std::optional<std::string> optional_string_in(const char* text);

/// A required string input named `name`: NULL is "<name> must not be null", an empty text
/// "<name> must not be empty", both `invalidArgument`.
std::string required_string_in(const char* text, std::string_view name);

/// A byte-buffer input, copied: NULL or a count of 0 is an empty buffer. A count above the largest
/// signed 64-bit value cannot describe real memory and is refused as `invalidArgument`
/// "<name> is too large".
std::vector<std::uint8_t> bytes_in(const std::uint8_t* data, std::size_t size, std::string_view name);

/// Stores a malloc'ed copy of `value` (or NULL for no value) through the required `out`; a failed
/// allocation is `bridgeFailed` "malloc failed".
void string_out(char** out, const std::optional<std::string>& value, Allocate allocate = std::malloc);

/// Stores a byte buffer, examined after the platform read: no value stores NULL and 0 through
/// whichever pointer is given; a value needs both pointers ("missing output pointers for byte
/// buffer"); an empty value stores NULL; otherwise a malloc'ed copy ("malloc failed" if none).
void bytes_out(const std::optional<std::vector<std::uint8_t>>& value, std::uint8_t** data_out,
               std::size_t* length_out, Allocate allocate = std::malloc);

/// Stores an array of 32-bit integers: both pointers required ("missing output pointers for int32
/// array"), the count first, NULL for an empty array, otherwise a malloc'ed copy.
void int32_array_out(const std::vector<std::int32_t>& values, std::int32_t** items_out,
                     std::size_t* count_out, Allocate allocate = std::malloc);

}  // namespace tavrin::la_bridge
