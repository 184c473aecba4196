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

class PersistedRight;
class Service;

/// Parameters of a key exchange.
struct KeyExchangeParameters {
  /// Size of the derived secret; needed by the schemes that derive one.
  std::optional<std::int64_t> requested_size;
  std::optional<Bytes> shared_info;
};

/// A public key (a P-256 point). Its operations need no authorization.
class PublicKey {
 public:
  PublicKey(Service& service, Bytes point) : service_(service), point_(std::move(point)) {}
  bool can_encrypt(std::string_view algorithm) const;
  bool can_verify(std::string_view algorithm) const;
  /// The point, uncompressed (65 bytes).
  void export_bytes(Reply<Bytes> done) const;
  void encrypt(Bytes plaintext, std::string algorithm, Reply<Bytes> done) const;
  /// Success when `signature` is valid for `data`; otherwise the platform's verification error.
  void verify(Bytes data, Bytes signature, std::string algorithm, Reply<Nothing> done) const;

 private:
  Service& service_;
  const Bytes point_;
};

/// The private key of a persisted right; usable while the right is authorized.
class PrivateKey {
 public:
  explicit PrivateKey(std::shared_ptr<PersistedRight> right) : right_(std::move(right)) {}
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
  std::shared_ptr<PersistedRight> right_;
};

/// The secret of a persisted right; readable while the right is authorized.
class Secret {
 public:
  explicit Secret(std::shared_ptr<PersistedRight> right) : right_(std::move(right)) {}
  void load_data(Reply<Bytes> done) const;

 private:
  std::shared_ptr<PersistedRight> right_;
};

}  // namespace tavrin::platform::localauth
