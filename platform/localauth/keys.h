#pragma once
// A persisted right's secret and keys. Private key material stays in the keychain: it is read only
// for the one operation that needs it and wiped right after; only results leave.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/localauth/bytes.h"
#include "platform/localauth/reply.h"

namespace tavrin::platform::localauth {

class Computer;

/// What a private key and a secret ask of the right that holds them.
class KeyHolder {
 public:
  virtual ~KeyHolder() = default;
  /// The refusal of a key or secret operation while the holder is not authorized, if it is not.
  virtual std::optional<PlatformError> require_authorized() const = 0;
  /// The private key's DER form, read for one operation; throws `PlatformFailure`.
  virtual SecretBytes load_private_key() const = 0;
  /// The secret; throws `PlatformFailure`.
  virtual SecretBytes load_secret() const = 0;
  /// The public point of the private key.
  virtual const Bytes& public_key() const = 0;
};

/// Parameters of a key exchange.
struct KeyExchangeParameters {
  /// Size of the derived secret; needed by the schemes that derive one.
  std::optional<std::int64_t> requested_size;
  std::optional<Bytes> shared_info;
};

/// A public key (a P-256 point). Its operations need no authorization.
class PublicKey {
 public:
  PublicKey(Computer& computer, Bytes point) : computer_(computer), point_(std::move(point)) {}
  bool can_encrypt(std::string_view algorithm) const;
  bool can_verify(std::string_view algorithm) const;
  /// The point, uncompressed (65 bytes).
  void export_bytes(Reply<Bytes> done) const;
  void encrypt(Bytes plaintext, std::string algorithm, Reply<Bytes> done) const;
  /// Success when `signature` is valid for `data`; otherwise the platform's verification error.
  void verify(Bytes data, Bytes signature, std::string algorithm, Reply<Nothing> done) const;

 private:
  Computer& computer_;
  const Bytes point_;
};

/// The private key of a persisted right; usable while the right is authorized.
class PrivateKey {
 public:
  PrivateKey(Computer& computer, std::shared_ptr<const KeyHolder> right) : computer_(computer), right_(std::move(right)) {}
  bool can_sign(std::string_view algorithm) const;
  bool can_decrypt(std::string_view algorithm) const;
  bool can_exchange_keys(std::string_view algorithm) const;
  std::shared_ptr<PublicKey> public_key() const;
  void sign(Bytes data, std::string algorithm, Reply<Bytes> done) const;
  void decrypt(Bytes ciphertext, std::string algorithm, Reply<Bytes> done) const;
  void exchange_keys(Bytes peer_public_key, std::string algorithm, KeyExchangeParameters parameters,
                     Reply<Bytes> done) const;

 private:
  template <class Operation>
  void with_key(Reply<Bytes> done, Operation operation) const;
  Computer& computer_;
  std::shared_ptr<const KeyHolder> right_;
};

/// The secret of a persisted right; readable while the right is authorized.
class Secret {
 public:
  Secret(Computer& computer, std::shared_ptr<const KeyHolder> right) : computer_(computer), right_(std::move(right)) {}
  void load_data(Reply<Bytes> done) const;

 private:
  Computer& computer_;
  std::shared_ptr<const KeyHolder> right_;
};

}  // namespace tavrin::platform::localauth
