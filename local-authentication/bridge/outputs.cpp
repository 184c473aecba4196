/*
 * Moves text, bytes and integers between the caller's raw pointers and C++ values. The input
 * helpers check the pointer before reading and return owned copies, so later steps do not depend
 * on the caller's memory. The output helpers send non-empty results through one copy routine,
 * which turns a null from the allocator into a bridge failure.
 */
#include "local-authentication/bridge/outputs.h"

#include <cstring>
#include <limits>

#include "local-authentication/bridge/bridge_error.h"
#include "text/utf8.h"

namespace tavrin::la_bridge {
namespace {

// A malloc'ed copy of `size` bytes, or the bridge's allocation failure.
void* copy_out(const void* data, std::size_t size, Allocate allocate) {
  void* copy = allocate(size);
  // Any null counts as failure here, and an allocator may return null for a size of 0, so the
  // array and byte helpers skip this call for empty values.
  if (copy == nullptr) fail(LABridgeError::bridgeFailed, "malloc failed");
  std::memcpy(copy, data, size);
  return copy;
}

}  // namespace

std::optional<std::string> optional_string_in(const char* text) {
  if (text == nullptr) return std::nullopt;
  return text::sanitize_utf8(text);
}

std::string required_string_in(const char* text, std::string_view name) {
  if (text == nullptr) fail(LABridgeError::invalidArgument, std::string(name) + " must not be null");
  if (*text == '\0') fail(LABridgeError::invalidArgument, std::string(name) + " must not be empty");
  return text::sanitize_utf8(text);
}

std::vector<std::uint8_t> bytes_in(const std::uint8_t* data, std::size_t size, std::string_view name) {
  // This test comes before the size limit, so a null pointer with a huge count gives an empty
  // buffer, not an error.
  if (data == nullptr || size == 0) return {};
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()))
    fail(LABridgeError::invalidArgument, std::string(name) + " is too large");
  return std::vector<std::uint8_t>(data, data + size);
}

void string_out(char** out, const std::optional<std::string>& value, Allocate allocate) {
  if (!value) {
    *out = nullptr;
    return;
  }
  // The extra byte is the terminator: "abc" takes 4 bytes, and an empty string still gets a 1-byte
  // buffer, which keeps it distinct from the null of no value.
  char* copy = static_cast<char*>(copy_out(value->c_str(), value->size() + 1, allocate));
  *out = copy;
}

void bytes_out(const std::optional<std::vector<std::uint8_t>>& value, std::uint8_t** data_out,
               std::size_t* length_out, Allocate allocate) {
  if (!value) {
    if (data_out != nullptr) *data_out = nullptr;
    if (length_out != nullptr) *length_out = 0;
    return;
  }
  // Reached only with a value present, even an empty one; without a value, either pointer may be
  // null.
  if (data_out == nullptr || length_out == nullptr)
    fail(LABridgeError::invalidArgument, "missing output pointers for byte buffer");
  *length_out = value->size();
  *data_out = value->empty() ? nullptr : static_cast<std::uint8_t*>(copy_out(value->data(), value->size(), allocate));
}

void int32_array_out(const std::vector<std::int32_t>& values, std::int32_t** items_out, std::size_t* count_out,
                     Allocate allocate) {
  // The count is in elements, the copy in bytes: three values store 3 and copy 12 bytes.
  if (items_out == nullptr || count_out == nullptr)
    fail(LABridgeError::invalidArgument, "missing output pointers for int32 array");
  *count_out = values.size();
  *items_out = values.empty() ? nullptr
                              : static_cast<std::int32_t*>(
                                    copy_out(values.data(), values.size() * sizeof(std::int32_t), allocate));
}

}  // namespace tavrin::la_bridge
