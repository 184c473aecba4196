#pragma once
// Byte strings of the platform, and the kind that holds secrets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::platform::localauth {

/// An opaque byte string (a state hash, a public key, a signature).
using Bytes = std::vector<std::uint8_t>;

/// Bytes that must not linger in memory (a right's secret, a private key, a credential): wiped
/// when they go. Move-only, so no copy is left behind unwiped.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(Bytes bytes) : bytes_(std::move(bytes)) {}
  SecretBytes(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}
  explicit SecretBytes(std::string_view text) : bytes_(text.begin(), text.end()) {}
  ~SecretBytes() { wipe(); }
  SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  const Bytes& bytes() const { return bytes_; }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }
  /// A plain copy for a caller that is entitled to the value (the owner loading its secret).
  Bytes reveal() const { return bytes_; }

 private:
  void wipe() noexcept;
  Bytes bytes_;
};

/// `bytes` as lower-case hex.
std::string to_hex(const Bytes& bytes);

/// The bytes of a hex text (either case); nothing when it is not hex of whole bytes.
std::optional<Bytes> from_hex(std::string_view text);

/// Overwrites `size` bytes at `data` in a way the compiler keeps.
void wipe_memory(void* data, std::size_t size) noexcept;

}  // namespace tavrin::platform::localauth
