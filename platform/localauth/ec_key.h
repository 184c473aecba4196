#pragma once
// P-256 keys and what they do: generation, ECDSA, ECDH with the X9.63 KDF, and ECIES. Private keys
// travel only in their DER form inside `SecretBytes`; public keys as uncompressed points (65 bytes).
// Every function throws `PlatformFailure` with the platform's code on bad input.

#include <cstdint>
#include <optional>

#include "platform/localauth/bytes.h"
#include "platform/localauth/key_algorithms.h"
#include "platform/localauth/platform_error.h"

namespace tavrin::platform::localauth::ec {

/// A new key pair.
struct KeyPair {
  SecretBytes private_der;
  Bytes public_point;
};

/// Generates a P-256 key pair from the system's random source.
KeyPair generate();

/// The public point of a private key.
Bytes public_point_of(const SecretBytes& private_der);

/// An ECDSA signature (X9.62 DER) of `data` under `scheme`.
Bytes sign(const SecretBytes& private_der, const SignatureScheme& scheme, const Bytes& data);

/// Whether `signature` is a valid signature of `data` under `scheme` for `public_point`.
bool verify(const Bytes& public_point, const SignatureScheme& scheme, const Bytes& data, const Bytes& signature);

/// The shared secret with the peer's public point: the raw ECDH secret, or the KDF output of
/// `requested_size` bytes (which a KDF scheme needs) with `shared_info`.
Bytes exchange(const SecretBytes& private_der, const Bytes& peer_point, const KeyExchangeScheme& scheme,
               std::optional<std::int64_t> requested_size, const std::optional<Bytes>& shared_info);

/// The ECIES ciphertext of `plaintext` for `public_point`: ephemeral point, ciphertext, tag.
Bytes encrypt(const Bytes& public_point, const EncryptionScheme& scheme, const Bytes& plaintext);

/// The plaintext of an ECIES ciphertext; a ciphertext that does not open is a decode error.
Bytes decrypt(const SecretBytes& private_der, const EncryptionScheme& scheme, const Bytes& ciphertext);

/// A random identifier: `size` random bytes as lower-case hex.
std::string random_hex(std::size_t size);

}  // namespace tavrin::platform::localauth::ec
