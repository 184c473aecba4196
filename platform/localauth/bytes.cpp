/*
 * Wipes secret buffers before their contents are dropped or replaced, and converts bytes to and
 * from hexadecimal text.
 */
#include "platform/localauth/bytes.h"

#include <openssl/crypto.h>

namespace tavrin::platform::localauth {

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    // The old secret is wiped before its storage is replaced; the check above keeps a self-move
    // from wiping the value it should keep.
    wipe();
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

void SecretBytes::wipe() noexcept {
  // Wiping has to come before clear(), which sets the size to 0 and would leave nothing to wipe.
  wipe_memory(bytes_.data(), bytes_.size());
  bytes_.clear();
}

std::string to_hex(const Bytes& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0xF]);
  }
  return text;
}

std::optional<Bytes> from_hex(std::string_view text) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (text.size() % 2 != 0) return std::nullopt;
  Bytes bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = nibble(text[i]);
    const int low = nibble(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "3f", 3 << 4 is 48, and 48 | 15 gives 63.
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

void wipe_memory(void* data, std::size_t size) noexcept {
  // OPENSSL_cleanse is used because the compiler may drop a plain memset on memory that is not
  // read again.
  if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

}  // namespace tavrin::platform::localauth
