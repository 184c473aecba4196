#pragma once
// The key algorithms the platform's keys offer, by their identifier texts.

#include <cstddef>
#include <optional>
#include <string_view>

namespace tavrin::platform::localauth {

/// An ECDSA signature scheme: over the message hashed with `digest`, or over a digest the caller
/// made (`message` false), which must then be `digest_size` bytes long (0: any length).
struct SignatureScheme {
  bool message = true;
  const char* digest = nullptr;
  std::size_t digest_size = 0;
};

/// An ECDH key exchange: the raw shared secret, or (with `kdf_digest`) a secret derived from it by
/// the X9.63 KDF to the requested size, with the shared info when given.
struct KeyExchangeScheme {
  const char* kdf_digest = nullptr;
};

/// ECIES: an ephemeral P-256 key, ECDH, the X9.63 KDF with `kdf_digest` over the ephemeral public
/// key, then AES-128-GCM with a zero IV or (`variable_iv`) an IV taken from the KDF as well.
struct EncryptionScheme {
  const char* kdf_digest = nullptr;
  bool variable_iv = false;
};

/// The scheme of a signature algorithm identifier ("algid:sign:ECDSA:message-X962:SHA256", ...).
std::optional<SignatureScheme> signature_scheme(std::string_view algorithm);
/// The scheme of a key-exchange algorithm identifier ("algid:keyexchange:ECDH:standard", ...).
std::optional<KeyExchangeScheme> key_exchange_scheme(std::string_view algorithm);
/// The scheme of an encryption algorithm identifier
/// ("algid:encrypt:ECIES:ECDHE:KDFX963:SHA256:AESGCM-KDFIV", ...).
std::optional<EncryptionScheme> encryption_scheme(std::string_view algorithm);

}  // namespace tavrin::platform::localauth
