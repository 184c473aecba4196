/*
 * Turns algorithm identifier texts into the scheme structs that the key operations in keys.cpp
 * work with. Each lookup matches the whole text, so an unknown digest, a stray ending or different
 * letter case gives nullopt, which callers take as "not supported". The digest names handed out
 * point to string literals, so a scheme can be copied into a task that runs later.
 */
#include "platform/localauth/key_algorithms.h"

#include <array>
#include <string>

namespace tavrin::platform::localauth {
namespace {

struct Digest {
  const char* suffix;  // as the identifiers spell it
  const char* name;    // as the crypto library names it
  std::size_t size;
};

constexpr std::array<Digest, 5> kDigests{{
    {"SHA1", "SHA1", 20},
    {"SHA224", "SHA224", 28},
    {"SHA256", "SHA256", 32},
    {"SHA384", "SHA384", 48},
    {"SHA512", "SHA512", 64},
}};

// The digest named by what follows `prefix` in `algorithm` (after `infix`), if any.
const Digest* digest_after(std::string_view algorithm, std::string_view prefix, std::string_view infix = "") {
  if (!algorithm.starts_with(prefix)) return nullptr;
  algorithm.remove_prefix(prefix.size());
  if (!algorithm.starts_with(infix)) return nullptr;
  algorithm.remove_prefix(infix.size());
  // What is left must equal a suffix exactly: "algid:keyexchange:ECDH:standard:X963SHA256" loses
  // the prefix, then ":X963", and leaves "SHA256".
  for (const Digest& d : kDigests)
    if (algorithm == d.suffix) return &d;
  return nullptr;
}

}  // namespace

std::optional<SignatureScheme> signature_scheme(std::string_view algorithm) {
  if (const Digest* d = digest_after(algorithm, "algid:sign:ECDSA:message-X962:"))
    return SignatureScheme{true, d->name, d->size};
  // This form has no trailing colon, so the prefixed lookup below would not match it.
  if (algorithm == "algid:sign:ECDSA:digest-X962") return SignatureScheme{false, nullptr, 0};
  if (const Digest* d = digest_after(algorithm, "algid:sign:ECDSA:digest-X962:"))
    return SignatureScheme{false, d->name, d->size};
  return std::nullopt;
}

std::optional<KeyExchangeScheme> key_exchange_scheme(std::string_view algorithm) {
  // P-256 has cofactor 1, so the cofactor variants agree on the same secret.
  for (std::string_view kind : {"algid:keyexchange:ECDH:standard", "algid:keyexchange:ECDH:cofactor"}) {
    if (algorithm == kind) return KeyExchangeScheme{nullptr};
    if (const Digest* d = digest_after(algorithm, kind, ":X963")) return KeyExchangeScheme{d->name};
  }
  return std::nullopt;
}

std::optional<EncryptionScheme> encryption_scheme(std::string_view algorithm) {
  for (std::string_view kind : {"algid:encrypt:ECIES:ECDHE:KDFX963:", "algid:encrypt:ECIES:ECDHC:KDFX963:"}) {
    for (const Digest& d : kDigests) {
      const std::string fixed = std::string(kind) + d.suffix + ":AESGCM";
      if (algorithm == fixed) return EncryptionScheme{d.name, false};
      // Comparing for equality keeps the two forms apart although this one begins with the other.
      if (algorithm == fixed + "-KDFIV") return EncryptionScheme{d.name, true};
    }
  }
  return std::nullopt;
}

}  // namespace tavrin::platform::localauth
