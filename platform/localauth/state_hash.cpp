/*
 * Hashes a label and a list of strings by joining them, each behind its length, and running the
 * result through OpenSSL's SHA-256.
 */
#include "platform/localauth/state_hash.h"

#include <openssl/evp.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tavrin::platform::localauth {
namespace {

// Writes the length as eight bytes, highest first: "ab" becomes seven zero bytes, a 2, then the
// text. Changing this layout changes every hash, so stored ones would no longer match.
void append_part(std::string& input, std::string_view part) {
  const std::uint64_t size = part.size();
  for (int shift = 56; shift >= 0; shift -= 8) input.push_back(static_cast<char>((size >> shift) & 0xFF));
  input.append(part);
}

}  // namespace

Bytes sha256(std::string_view data) {
  Bytes digest(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  digest.resize(size);
  return digest;
}

Bytes state_hash(std::string_view label, const std::vector<std::string_view>& parts) {
  std::string input;
  append_part(input, label);
  for (std::string_view part : parts) append_part(input, part);
  return sha256(input);
}

}  // namespace tavrin::platform::localauth
