/*
 * Answers the capability queries by looking up the algorithm's scheme, and runs the operations
 * themselves as tasks on the computer's executor, which deliver through a reply. A task returns
 * its result or throws `PlatformFailure`. Tasks capture copies of the point or a shared pointer to
 * the right instead of `this`, so the key object may be gone by the time they run. Public-key
 * operations go straight to the curve code, while private-key ones pass through `with_key`, which
 * checks the authorization first.
 */
#include "platform/localauth/keys.h"

#include "platform/localauth/ec_key.h"
#include "platform/localauth/key_algorithms.h"
#include "platform/localauth/computer.h"

namespace tavrin::platform::localauth {
namespace {

[[noreturn]] void unsupported(std::string_view algorithm) {
  throw PlatformFailure(
      PlatformError{security_codes::param, "The key does not support the algorithm \"" + std::string(algorithm) + "\"."});
}

// Unwraps a looked-up scheme, or throws the parameter error that names the algorithm. It returns
// by value because callers pass a temporary optional, into which a reference would dangle.
template <class Scheme>
Scheme supported(const std::optional<Scheme>& scheme, std::string_view algorithm) {
  if (!scheme) unsupported(algorithm);
  return *scheme;
}

}  // namespace

bool PublicKey::can_encrypt(std::string_view algorithm) const { return encryption_scheme(algorithm).has_value(); }

bool PublicKey::can_verify(std::string_view algorithm) const { return signature_scheme(algorithm).has_value(); }

void PublicKey::export_bytes(Reply<Bytes> done) const {
  answer_on(computer_.executor(), std::move(done), [point = point_] { return point; });
}

void PublicKey::encrypt(Bytes plaintext, std::string algorithm, Reply<Bytes> done) const {
  answer_on(computer_.executor(), std::move(done), [point = point_, plaintext = std::move(plaintext), algorithm] {
    return ec::encrypt(point, supported(encryption_scheme(algorithm), algorithm), plaintext);
  });
}

void PublicKey::verify(Bytes data, Bytes signature, std::string algorithm, Reply<Nothing> done) const {
  answer_on(computer_.executor(), std::move(done),
            [point = point_, data = std::move(data), signature = std::move(signature), algorithm] {
              // An invalid signature is reported as an error and not as a false value, so a reply
              // without an error means the signature is valid. An unsupported algorithm throws a
              // different code, `param`, before any checking.
              if (!ec::verify(point, supported(signature_scheme(algorithm), algorithm), data, signature))
                throw PlatformFailure(platform_error(security_codes::verify_failed));
              return Nothing{};
            });
}

bool PrivateKey::can_sign(std::string_view algorithm) const { return signature_scheme(algorithm).has_value(); }

bool PrivateKey::can_decrypt(std::string_view algorithm) const { return encryption_scheme(algorithm).has_value(); }

bool PrivateKey::can_exchange_keys(std::string_view algorithm) const {
  return key_exchange_scheme(algorithm).has_value();
}

std::shared_ptr<PublicKey> PrivateKey::public_key() const {
  return std::make_shared<PublicKey>(computer_, right_->public_key());
}

// Runs `operation` with the private key on the executor: the right must be authorized, the key is
// read from the keychain for this one operation and wiped when it returns.
template <class Operation>
void PrivateKey::with_key(Reply<Bytes> done, Operation operation) const {
  answer_on(computer_.executor(), std::move(done), [right = right_, operation = std::move(operation)] {
    // The check runs inside the task, so what counts is the authorization at that moment, not when
    // the caller asked. It must come before the load, so that a refused right never has its key
    // read.
    if (auto refused = right->require_authorized()) throw PlatformFailure(*refused);
    const SecretBytes key = right->load_private_key();
    return operation(key);
  });
}

void PrivateKey::sign(Bytes data, std::string algorithm, Reply<Bytes> done) const {
  // The scheme is looked up here but judged inside the operation, so an unsupported algorithm is
  // also reported through the reply. With an unauthorized right, the caller sees the authorization
  // refusal first.
  const auto scheme = signature_scheme(algorithm);
  with_key(std::move(done), [scheme, algorithm, data = std::move(data)](const SecretBytes& key) {
    return ec::sign(key, supported(scheme, algorithm), data);
  });
}

void PrivateKey::decrypt(Bytes ciphertext, std::string algorithm, Reply<Bytes> done) const {
  const auto scheme = encryption_scheme(algorithm);
  with_key(std::move(done), [scheme, algorithm, ciphertext = std::move(ciphertext)](const SecretBytes& key) {
    return ec::decrypt(key, supported(scheme, algorithm), ciphertext);
  });
}

void PrivateKey::exchange_keys(Bytes peer_public_key, std::string algorithm, KeyExchangeParameters parameters,
                               Reply<Bytes> done) const {
  const auto scheme = key_exchange_scheme(algorithm);
  with_key(std::move(done), [scheme, algorithm, peer = std::move(peer_public_key),
                             parameters = std::move(parameters)](const SecretBytes& key) {
    return ec::exchange(key, peer, supported(scheme, algorithm), parameters.requested_size, parameters.shared_info);
  });
}

void Secret::load_data(Reply<Bytes> done) const {
  // Follows the same order as `with_key`, but here the stored secret is itself the result, so its
  // bytes leave in the reply.
  answer_on(computer_.executor(), std::move(done), [right = right_] {
    if (auto refused = right->require_authorized()) throw PlatformFailure(*refused);
    return right->load_secret().reveal();
  });
}

}  // namespace tavrin::platform::localauth
