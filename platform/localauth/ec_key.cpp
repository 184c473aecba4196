/*
 * Performs P-256 key operations on top of OpenSSL's EVP interface. Keys come in as DER or raw
 * points, are parsed into short-lived handles for one call, and results leave as plain byte
 * strings or `SecretBytes`. Encryption and decryption share one path: key agreement with an
 * ephemeral key, the X9.63 KDF, then AES-128-GCM. Failures are thrown as `PlatformFailure`, with a
 * decode code for stored keys or ciphertexts that cannot be read and a param code for the rest.
 */
#include "platform/localauth/ec_key.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace tavrin::platform::localauth::ec {
namespace {

// One format byte plus two 32-byte coordinates: 1 + 32 + 32 = 65.
constexpr std::size_t kPointSize = 65;
constexpr std::size_t kAesKeySize = 16;
// Longer than OpenSSL's default GCM IV of 12 bytes, which is why `gcm` sets the length explicitly.
constexpr std::size_t kGcmIvSize = 16;
constexpr std::size_t kGcmTagSize = 16;
// A derived secret larger than this is refused rather than allocated.
constexpr std::int64_t kMaxDerivedSize = 1 << 20;

// Turns a C free function into a deleter type, so the handles below are released on every exit,
// including when `refuse` throws.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using ParamBld = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using Kdf = std::unique_ptr<EVP_KDF, Deleter<EVP_KDF, EVP_KDF_free>>;
using KdfCtx = std::unique_ptr<EVP_KDF_CTX, Deleter<EVP_KDF_CTX, EVP_KDF_CTX_free>>;

[[noreturn]] void refuse(std::int64_t code, std::string message) {
  throw PlatformFailure(PlatformError{code, std::move(message)});
}

// A failure of the crypto library itself, not of the caller's input.
void check(bool ok, const char* what) {
  if (!ok) refuse(security_codes::param, std::string("The key operation failed: ") + what + ".");
}

// `d2i_AutoPrivateKey` advances the pointer it is given, so it gets the local `p` and the caller's
// buffer stays untouched.
Pkey private_key(const SecretBytes& der) {
  const unsigned char* p = der.bytes().data();
  Pkey key(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.bytes().size())));
  if (!key) refuse(security_codes::decode, "The stored private key could not be read.");
  return key;
}

Pkey public_key(const Bytes& point) {
  // Only the uncompressed form passes: a 33-byte compressed point is refused here, before OpenSSL
  // sees it.
  if (point.size() != kPointSize || point[0] != 0x04) refuse(security_codes::param, "The public key is not a P-256 point.");
  ParamBld build(OSSL_PARAM_BLD_new());
  // The builder keeps a pointer to the point's bytes rather than a copy, so `point` must stay
  // alive until `OSSL_PARAM_BLD_to_param` has run.
  check(build && OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) &&
            OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()),
        "parameters");
  Params params(OSSL_PARAM_BLD_to_param(build.get()));
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* raw = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    refuse(security_codes::param, "The public key is not a P-256 point.");
  Pkey key(raw);
  // The explicit check confirms that the point is a valid public key on the curve before it is
  // used for verification or key agreement.
  PkeyCtx check_ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check_ctx || EVP_PKEY_public_check(check_ctx.get()) != 1)
    refuse(security_codes::param, "The public key is not a P-256 point.");
  return key;
}

// Borrows the key. OpenSSL allocates the encoding, so it is copied out and released with
// `OPENSSL_free`.
Bytes point_of(EVP_PKEY* key) {
  unsigned char* raw = nullptr;
  const std::size_t size = EVP_PKEY_get1_encoded_public_key(key, &raw);
  check(size == kPointSize && raw != nullptr, "public key encoding");
  Bytes point(raw, raw + size);
  OPENSSL_free(raw);
  return point;
}

Bytes digest(const char* name, const Bytes& data) {
  const EVP_MD* md = EVP_get_digestbyname(name);
  // Sized for the largest digest OpenSSL offers, then cut to the length actually written, such as
  // 32 bytes for SHA-256.
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  check(md != nullptr && EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr) == 1, "digest");
  out.resize(size);
  return out;
}

// The digest a signature is made over.
Bytes signed_digest(const SignatureScheme& scheme, const Bytes& data) {
  if (scheme.message) return digest(scheme.digest, data);
  // A `digest_size` of 0 accepts data of any length. With 32, a 20-byte input is refused and the
  // message names both lengths.
  if (scheme.digest_size != 0 && data.size() != scheme.digest_size)
    refuse(security_codes::param, "The digest is " + std::to_string(data.size()) + " bytes long, not " +
                                      std::to_string(scheme.digest_size) + ".");
  return data;
}

// The first derive call, with a null buffer, only reports the size needed; the second writes the
// secret. The peer must be set between initialisation and derivation. A peer that OpenSSL rejects
// counts as bad input, unlike the other failures here. The buffer is moved into `SecretBytes`, so
// no second copy is made.
SecretBytes raw_shared_secret(EVP_PKEY* own, EVP_PKEY* peer) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
  std::size_t size = 0;
  check(ctx && EVP_PKEY_derive_init(ctx.get()) == 1, "key agreement");
  if (EVP_PKEY_derive_set_peer(ctx.get(), peer) != 1) refuse(security_codes::param, "The peer's public key is not usable.");
  check(EVP_PKEY_derive(ctx.get(), nullptr, &size) == 1, "key agreement");
  Bytes secret(size);
  check(EVP_PKEY_derive(ctx.get(), secret.data(), &size) == 1, "key agreement");
  secret.resize(size);
  return SecretBytes(std::move(secret));
}

SecretBytes x963_kdf(const char* digest_name, const SecretBytes& secret, const Bytes& shared_info, std::size_t size) {
  Kdf kdf(EVP_KDF_fetch(nullptr, "X963KDF", nullptr));
  KdfCtx ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
  // The constructors take non-const pointers although these values are only inputs, hence the
  // casts. A length of 0 for the digest name makes OpenSSL measure the string itself. The array
  // points at the caller's buffers, which must outlive the derive call.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>(digest_name), 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(secret.bytes().data()),
                                        secret.bytes().size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<std::uint8_t*>(shared_info.data()),
                                        shared_info.size()),
      OSSL_PARAM_construct_end(),
  };
  Bytes out(size);
  // A failed fetch leaves `ctx` null, so a missing KDF and a failed derivation are both reported
  // here.
  check(ctx && EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) == 1, "key derivation");
  return SecretBytes(std::move(out));
}

// AES-128-GCM key and IV of one ECIES message.
struct SealingKey {
  SecretBytes key;
  Bytes iv;
};

SealingKey sealing_key(const EncryptionScheme& scheme, const SecretBytes& shared, const Bytes& ephemeral_point) {
  // With a variable IV, 32 bytes are derived: 0 to 15 become the key and 16 to 31 the IV.
  // Otherwise only the 16 key bytes are derived and the IV stays all zero. The ephemeral point is
  // the KDF's shared info, so both sides must pass the same encoding.
  SecretBytes derived = x963_kdf(scheme.kdf_digest, shared, ephemeral_point,
                                 kAesKeySize + (scheme.variable_iv ? kGcmIvSize : 0));
  const auto& d = derived.bytes();
  SealingKey k{SecretBytes(d.data(), kAesKeySize), Bytes(kGcmIvSize, 0)};
  if (scheme.variable_iv) k.iv.assign(d.begin() + kAesKeySize, d.end());
  return k;
}

CipherCtx gcm(const SealingKey& k, bool encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  // The order matters: the cipher is chosen first, then the IV length, and only then are key and
  // IV supplied, since the length decides how many IV bytes are read.
  check(ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(k.iv.size()), nullptr) == 1 &&
            EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, k.key.bytes().data(), k.iv.data(), encrypt ? 1 : 0) == 1,
        "cipher");
  return ctx;
}

// OpenSSL's update calls take an `int` length. The largest size accepted is 2147483647 - 64 =
// 2147483583.
int int_size(std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX - 64)) refuse(security_codes::param, "The data is too large.");
  return static_cast<int>(size);
}

}  // namespace

KeyPair generate() {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  check(key != nullptr, "key generation");
  unsigned char* der = nullptr;
  // Given a null pointer, `i2d_PrivateKey` allocates the buffer itself. It holds the private key
  // in the clear, so after the copy it is released with `OPENSSL_clear_free`, which wipes it
  // first.
  const int size = i2d_PrivateKey(key.get(), &der);
  check(size > 0, "key encoding");
  SecretBytes private_der(der, static_cast<std::size_t>(size));
  OPENSSL_clear_free(der, static_cast<std::size_t>(size));
  return KeyPair{std::move(private_der), point_of(key.get())};
}

// The temporary key handle lives until the full expression ends, and `point_of` returns its own
// copy of the bytes.
Bytes public_point_of(const SecretBytes& private_der) { return point_of(private_key(private_der).get()); }

Bytes sign(const SecretBytes& private_der, const SignatureScheme& scheme, const Bytes& data) {
  Pkey key = private_key(private_der);
  const Bytes tbs = signed_digest(scheme, data);
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  // The first call gives only an upper bound, because the DER length varies with the two integers:
  // for P-256 it is 72 bytes, while a signature may take 70 or 71. The final resize removes the
  // unused tail.
  std::size_t size = 0;
  check(ctx && EVP_PKEY_sign_init(ctx.get()) == 1 &&
            EVP_PKEY_sign(ctx.get(), nullptr, &size, tbs.data(), tbs.size()) == 1,
        "signature");
  Bytes signature(size);
  check(EVP_PKEY_sign(ctx.get(), signature.data(), &size, tbs.data(), tbs.size()) == 1, "signature");
  signature.resize(size);
  return signature;
}

// False means only that the signature does not match. An unusable public point or a digest of the
// wrong length throws instead, so callers must handle both outcomes.
bool verify(const Bytes& public_point, const SignatureScheme& scheme, const Bytes& data, const Bytes& signature) {
  Pkey key = public_key(public_point);
  const Bytes tbs = signed_digest(scheme, data);
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  check(ctx && EVP_PKEY_verify_init(ctx.get()) == 1, "verification");
  // 0 is a wrong signature, a negative answer one that is not even well-formed: both are invalid.
  return EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), tbs.data(), tbs.size()) == 1;
}

Bytes exchange(const SecretBytes& private_der, const Bytes& peer_point, const KeyExchangeScheme& scheme,
               std::optional<std::int64_t> requested_size, const std::optional<Bytes>& shared_info) {
  // A scheme without a KDF returns the raw secret and ignores the requested size and shared info,
  // though a size above the limit is still refused.
  if (scheme.kdf_digest != nullptr && !requested_size)
    refuse(security_codes::param, "The key exchange needs a requested size.");
  if (requested_size && *requested_size > kMaxDerivedSize)
    refuse(security_codes::param, "The requested size is too large.");
  Pkey own = private_key(private_der);
  Pkey peer = public_key(peer_point);
  SecretBytes shared = raw_shared_secret(own.get(), peer.get());
  if (scheme.kdf_digest == nullptr) return shared.reveal();
  // Zero bytes is answered with an empty result here because OpenSSL's X9.63 KDF fails on a zero
  // length. Both keys have been checked by then, so a bad one is still reported.
  if (*requested_size == 0) return {};
  return x963_kdf(scheme.kdf_digest, shared, shared_info.value_or(Bytes{}), static_cast<std::size_t>(*requested_size))
      .reveal();
}

Bytes encrypt(const Bytes& public_point, const EncryptionScheme& scheme, const Bytes& plaintext) {
  Pkey recipient = public_key(public_point);
  // A new pair per call gives every message its own derived key, which matters because schemes
  // without a variable IV use the same IV each time.
  Pkey ephemeral(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  check(ephemeral != nullptr, "key generation");
  Bytes out = point_of(ephemeral.get());
  // At this point `out` holds just the ephemeral point, so it also serves as the KDF's shared
  // info; it must not be extended before this call.
  const SealingKey k = sealing_key(scheme, raw_shared_secret(ephemeral.get(), recipient.get()), out);
  CipherCtx ctx = gcm(k, true);
  const std::size_t head = out.size();
  // Ten plaintext bytes give 65 + 10 + 16 = 91: the point at 0 to 64, the ciphertext at 65 to 74,
  // the tag at 75 to 90. The tag can be read only after the final call.
  out.resize(head + plaintext.size() + kGcmTagSize);
  int written = 0;
  int final_size = 0;
  check(EVP_CipherUpdate(ctx.get(), out.data() + head, &written, plaintext.data(), int_size(plaintext.size())) == 1 &&
            EVP_CipherFinal_ex(ctx.get(), out.data() + head + written, &final_size) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize,
                                out.data() + head + plaintext.size()) == 1,
        "encryption");
  return out;
}

Bytes decrypt(const SecretBytes& private_der, const EncryptionScheme& scheme, const Bytes& ciphertext) {
  // The shortest accepted input is 65 + 16 = 81 bytes, which is an empty plaintext.
  if (ciphertext.size() < kPointSize + kGcmTagSize) refuse(security_codes::decode, "The ciphertext is too short.");
  Pkey own = private_key(private_der);
  const Bytes ephemeral_point(ciphertext.begin(), ciphertext.begin() + kPointSize);
  Pkey ephemeral = public_key(ephemeral_point);
  const SealingKey k = sealing_key(scheme, raw_shared_secret(own.get(), ephemeral.get()), ephemeral_point);
  CipherCtx ctx = gcm(k, false);
  // What remains between point and tag: 91 bytes leave a body of 10.
  const std::size_t body = ciphertext.size() - kPointSize - kGcmTagSize;
  Bytes tag(ciphertext.end() - kGcmTagSize, ciphertext.end());
  Bytes plaintext(body);
  int written = 0;
  int final_size = 0;
  // The expected tag must be set before the final call, which does the comparison.
  check(EVP_CipherUpdate(ctx.get(), plaintext.data(), &written, ciphertext.data() + kPointSize, int_size(body)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, tag.data()) == 1,
        "decryption");
  // The update has already written decrypted bytes that are not yet authenticated. If the tag does
  // not match, they are wiped and not returned; a wrong key and an altered message give the same
  // error.
  if (EVP_CipherFinal_ex(ctx.get(), plaintext.data() + written, &final_size) != 1) {
    wipe_memory(plaintext.data(), plaintext.size());
    refuse(security_codes::decode, "The ciphertext could not be opened.");
  }
  return plaintext;
}

// The size counts random bytes, not characters: 16 gives a text of 32.
std::string random_hex(std::size_t size) {
  Bytes bytes(size);
  check(RAND_bytes(bytes.data(), static_cast<int>(size)) == 1, "random source");
  return to_hex(bytes);
}

}  // namespace tavrin::platform::localauth::ec
