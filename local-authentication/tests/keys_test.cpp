// Secrets and keys of a persisted right: check order, signatures, encryption and key agreement
// checked against an independent computation, and the rule that only an authorized right's key works.

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>

#include <random>

#include "bridge_fixture.h"
#include "check_table.h"

namespace tavrin::testing_support {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The odd rounds of the encryption test use this variant, and the even rounds use the same name
// without the KDFIV ending. The two do not open each other's output, so both sides must be given
// the same string.
constexpr const char* kEncrypt = "algid:encrypt:ECIES:ECDHE:KDFX963:SHA256:AESGCM-KDFIV";
// Gives the bare shared secret; a requested size or shared info has no effect on it.
constexpr const char* kExchange = "algid:keyexchange:ECDH:standard";
// Passes the shared secret through the X9.63 derivation, so here the requested size is required
// and shared info changes the result.
constexpr const char* kExchangeKdf = "algid:keyexchange:ECDH:standard:X963SHA256";

// The keys, the secret, the store and the persisted right come from BridgeFixture. The right
// starts out unauthorized, so a test that signs, decrypts or exchanges keys calls
// authorize_persisted first; operations on the public key need no such step.
class Keys : public BridgeFixture {
 protected:
  // On success the status is 0 and the message is empty. On failure the bytes are empty and the
  // message holds the bridge's error text.
  struct Result {
    std::int32_t status;
    Bytes bytes;
    std::string message;
  };
  // Runs any bridge call that ends in a buffer, a length and an error. Both outputs start with
  // junk, 0x1 and 99, so a call that succeeds without writing them is noticed. This gives every
  // caller the check that an empty result is NULL with length 0.
  template <class Call>
  static Result bytes_call(Call&& call) {
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(0x1);
    std::size_t length = 99;
    char* error = nullptr;
    const std::int32_t status = call(&bytes, &length, &error);
    // Returns before the buffer is looked at: after a failure the pointer may still be the 0x1
    // from above, which must not reach take_bytes.
    if (status != 0) return {status, {}, take_text(error)};
    if (length == 0) {
      EXPECT_EQ(bytes, nullptr);
    }
    return {0, take_bytes(bytes, length), ""};
  }
  // A NULL key selects the fixture's private key, so this helper cannot be used to test a missing
  // key. Those cases call the bridge directly in the table.
  Result sign(const Bytes& data, const char* algorithm = kSignAlgorithm, void* key = nullptr) {
    return bytes_call([&](std::uint8_t** b, std::size_t* l, char** e) {
      return la_private_key_sign_data(key ? key : private_key, data.data(), data.size(), algorithm, b, l, e);
    });
  }
  // Returns the status alone and drops the error text. A test that needs the message calls
  // la_public_key_verify_data itself.
  std::int32_t verify(const Bytes& data, const Bytes& signature, const char* algorithm = kSignAlgorithm) {
    return la_public_key_verify_data(public_key, data.data(), data.size(), signature.data(), signature.size(),
                                     algorithm, nullptr);
  }
  // Reads the member public_key at the time of the call, which lets a test export another handle
  // by swapping it into that member.
  Bytes exported() {
    auto r = bytes_call([&](std::uint8_t** b, std::size_t* l, char** e) { return la_public_key_export_bytes(public_key, b, l, e); });
    EXPECT_EQ(r.status, 0);
    return r.bytes;
  }
};

// An independent P-256 key of the test's own, for the other side of a key agreement.
struct PeerKey {
  // A new random key for each PeerKey, owned by the struct and freed in its destructor. A copy
  // would free the same key twice, so the struct is used where it was made.
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  ~PeerKey() { EVP_PKEY_free(key); }
  // Returns the public point in the same form that the bridge exports. OpenSSL allocates the
  // buffer, so it is copied into a vector and then freed with OPENSSL_free.
  Bytes point() const {
    unsigned char* raw = nullptr;
    const std::size_t size = EVP_PKEY_get1_encoded_public_key(key, &raw);
    Bytes p(raw, raw + size);
    OPENSSL_free(raw);
    return p;
  }
  // ECDH with a point exported by the bridge.
  Bytes agree(const Bytes& their_point) const {
    // OpenSSL needs a key object for the other side, not raw bytes. The curve name and the point
    // go into a parameter list, the list becomes a public key, and that key is set as the peer of
    // this struct's private key.
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    // OpenSSL's other name for P-256. It must be the curve that key was generated on, since a
    // derivation needs both sides on the same curve.
    OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
    OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, their_point.data(), their_point.size());
    // The builder keeps a reference to the point's bytes until this call copies them, so
    // their_point must stay alive up to here.
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* from = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* theirs = nullptr;
    EVP_PKEY_fromdata_init(from);
    EVP_PKEY_fromdata(from, &theirs, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX* derive = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
    std::size_t size = 0;
    EVP_PKEY_derive_init(derive);
    EVP_PKEY_derive_set_peer(derive, theirs);
    // With no buffer this call reports the size needed, 32 bytes for P-256. The second call below
    // then writes the secret, which is the X coordinate of the shared point.
    EVP_PKEY_derive(derive, nullptr, &size);
    Bytes secret(size);
    EVP_PKEY_derive(derive, secret.data(), &size);
    EVP_PKEY_CTX_free(derive);
    EVP_PKEY_free(theirs);
    EVP_PKEY_CTX_free(from);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    return secret;
  }
};

// ANSI X9.63 KDF with SHA-256, written out from its definition: SHA-256(Z || counter || info) blocks.
Bytes x963_sha256(const Bytes& z, const Bytes& info, std::size_t size) {
  Bytes out;
  // The counter starts at 1, not 0. Each pass adds 32 bytes: a size of 42 takes two passes and 64
  // bytes, a size of 32 takes one, and a size of 0 skips the loop and gives an empty result.
  for (std::uint32_t counter = 1; out.size() < size; ++counter) {
    Bytes input = z;
    // Appends the counter as four bytes with the highest first, so 1 becomes 00 00 00 01.
    for (int shift = 24; shift >= 0; shift -= 8) input.push_back(static_cast<std::uint8_t>(counter >> shift));
    // Empty info adds nothing to the input, which is why an empty vector can stand for no shared
    // info at all.
    input.insert(input.end(), info.begin(), info.end());
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
    out.insert(out.end(), digest, digest + length);
  }
  // Cuts the last block to length. For 42 bytes this keeps the first digest and 10 bytes of the
  // second.
  out.resize(size);
  return out;
}

// Capability queries check the output, then the algorithm, then the key. Calls that return a
// buffer check the algorithm, then the key, and look at the output pointers last. Signing with an
// empty algorithm, no key and no outputs therefore reports the algorithm.
TEST_F(Keys, EachFunctionStopsAtItsFirstFailingCheck) {
  // Valid input for every data call in the table, so the data is not what causes a refusal.
  const std::uint8_t data[] = {1, 2, 3};
  // The algorithm check made before the key just asks for a non-empty string. That is why "x" gets
  // past it in the verify query and the missing key is reported, not an unsupported name.
  expect_each_fails_at_its_check({
      {"can decrypt: everything missing",
       [](Outputs&, char** e) { return la_private_key_can_decrypt_using_algorithm(nullptr, nullptr, nullptr, e); },
       kInvalid, "missing output pointer for decrypt capability"},
      {"can decrypt: null algorithm",
       [](Outputs& o, char** e) { return la_private_key_can_decrypt_using_algorithm(nullptr, nullptr, &o.byte, e); },
       kInvalid, "algorithm must not be null"},
      {"can decrypt: empty algorithm",
       [](Outputs& o, char** e) { return la_private_key_can_decrypt_using_algorithm(nullptr, "", &o.byte, e); },
       kInvalid, "algorithm must not be empty"},
      {"can decrypt: no key",
       [](Outputs& o, char** e) { return la_private_key_can_decrypt_using_algorithm(nullptr, kEncrypt, &o.byte, e); },
       kInvalid, "missing `LAPrivateKey` handle"},
      {"can decrypt: a public key",
       [&](Outputs& o, char** e) { return la_private_key_can_decrypt_using_algorithm(public_key, kEncrypt, &o.byte, e); },
       kInvalid, "not an `LAPrivateKey` handle"},
      {"can exchange: no out",
       [](Outputs&, char** e) { return la_private_key_can_exchange_keys_using_algorithm(nullptr, "", nullptr, e); },
       kInvalid, "missing output pointer for key-exchange capability"},
      {"can sign: no out",
       [](Outputs&, char** e) { return la_private_key_can_sign_using_algorithm(nullptr, "", nullptr, e); }, kInvalid,
       "missing output pointer for sign capability"},
      {"can encrypt: no out",
       [](Outputs&, char** e) { return la_public_key_can_encrypt_using_algorithm(nullptr, "", nullptr, e); },
       kInvalid, "missing output pointer for encryption capability"},
      {"can verify: every pointer missing",
       [](Outputs&, char** e) { return la_public_key_can_verify_using_algorithm(nullptr, nullptr, nullptr, e); },
       kInvalid, "missing output pointer for verification capability"},
      {"can verify: no key",
       [](Outputs& o, char** e) { return la_public_key_can_verify_using_algorithm(nullptr, "x", &o.byte, e); },
       kInvalid, "missing `LAPublicKey` handle"},
      {"decrypt: null algorithm, no key",
       [&](Outputs& o, char** e) {
         // Algorithm and key are both NULL while the outputs are valid; the message shows that the
         // algorithm is checked first.
         return la_private_key_decrypt_data(nullptr, data, 3, nullptr, &o.bytes, &o.length, e);
       },
       kInvalid, "algorithm must not be null"},
      {"decrypt: no key",
       [&](Outputs& o, char** e) {
         // The same call with a usable algorithm, which lets the check for the key be reached.
         return la_private_key_decrypt_data(nullptr, data, 3, kEncrypt, &o.bytes, &o.length, e);
       },
       kInvalid, "missing `LAPrivateKey` handle"},
      {"sign: empty algorithm, no key, no outputs",
       [&](Outputs&, char** e) { return la_private_key_sign_data(nullptr, data, 3, "", nullptr, nullptr, e); },
       kInvalid, "algorithm must not be empty"},
      {"sign: a secret instead of a key",
       [&](Outputs& o, char** e) {
         // The secret is a live handle of the same persisted right, but its kind is wrong, and
         // that is reported differently from a missing handle.
         return la_private_key_sign_data(secret, data, 3, kSignAlgorithm, &o.bytes, &o.length, e);
       },
       kInvalid, "not an `LAPrivateKey` handle"},
      {"exchange: empty algorithm",
       [&](Outputs& o, char** e) {
         // The arguments after the algorithm are the requested size, the shared info with its
         // length, and a flag telling whether shared info is given. They are acceptable here,
         // which leaves the empty algorithm and the missing key to compete.
         return la_private_key_exchange_keys_with_public_key(nullptr, data, 3, "", 16, nullptr, 0, 0, &o.bytes,
                                                             &o.length, e);
       },
       kInvalid, "algorithm must not be empty"},
      {"exchange: no key",
       [&](Outputs& o, char** e) {
         return la_private_key_exchange_keys_with_public_key(nullptr, data, 3, kExchange, 16, nullptr, 0, 0,
                                                             &o.bytes, &o.length, e);
       },
       kInvalid, "missing `LAPrivateKey` handle"},
      {"public key: no out", [](Outputs&, char** e) { return la_private_key_get_public_key(nullptr, nullptr, e); },
       kInvalid, "missing output pointer for LAPublicKey"},
      {"public key: no key",
       [](Outputs& o, char** e) { return la_private_key_get_public_key(nullptr, &o.handle, e); }, kInvalid,
       "missing `LAPrivateKey` handle"},
      {"encrypt: no key",
       [&](Outputs& o, char** e) { return la_public_key_encrypt_data(nullptr, data, 3, kEncrypt, &o.bytes, &o.length, e); },
       kInvalid, "missing `LAPublicKey` handle"},
      {"encrypt: a private key",
       [&](Outputs& o, char** e) {
         // The private key is not accepted in place of its own public key; the caller has to fetch
         // the public handle first.
         return la_public_key_encrypt_data(private_key, data, 3, kEncrypt, &o.bytes, &o.length, e);
       },
       kInvalid, "not an `LAPublicKey` handle"},
      {"export: no key",
       [](Outputs& o, char** e) { return la_public_key_export_bytes(nullptr, &o.bytes, &o.length, e); }, kInvalid,
       "missing `LAPublicKey` handle"},
      {"verify: empty algorithm before the key",
       [&](Outputs&, char** e) { return la_public_key_verify_data(nullptr, data, 3, data, 3, "", e); }, kInvalid,
       "algorithm must not be empty"},
      {"verify: no key",
       [&](Outputs&, char** e) { return la_public_key_verify_data(nullptr, data, 3, data, 3, kSignAlgorithm, e); },
       kInvalid, "missing `LAPublicKey` handle"},
      {"load: no secret",
       [](Outputs& o, char** e) { return la_secret_load_data(nullptr, &o.bytes, &o.length, e); }, kInvalid,
       "missing `LASecret` handle"},
      {"load: a key instead",
       [&](Outputs& o, char** e) { return la_secret_load_data(private_key, &o.bytes, &o.length, e); }, kInvalid,
       "not an `LASecret` handle"},
  });
}

// A name that is unknown or meant for another operation is not an error: the query succeeds and
// answers 0. The right is not authorized here, so asking what a key can do works without
// authorization.
TEST_F(Keys, CapabilitiesFollowTheAlgorithmTables) {
  struct Case {
    // All five queries share this signature, so one loop can run them. on_private picks the handle
    // that goes with the function; the wrong one would be refused as another kind of handle.
    std::int32_t (*ask)(void*, const char*, std::uint8_t*, char**);
    bool on_private;
    const char* algorithm;
    std::uint8_t answer;
  };
  // The refusals cover three different reasons: an RSA algorithm for an elliptic curve key, a
  // string that names no algorithm, and a valid name used for the wrong operation, such as a
  // signing algorithm in a decrypt query.
  const Case cases[] = {
      {la_private_key_can_sign_using_algorithm, true, "algid:sign:ECDSA:message-X962:SHA256", 1},
      {la_private_key_can_sign_using_algorithm, true, "algid:sign:ECDSA:digest-X962", 1},
      {la_private_key_can_sign_using_algorithm, true, "algid:sign:RSA:message-PSS:SHA256", 0},
      {la_private_key_can_sign_using_algorithm, true, "not an algorithm", 0},
      {la_private_key_can_decrypt_using_algorithm, true, kEncrypt, 1},
      {la_private_key_can_decrypt_using_algorithm, true, kSignAlgorithm, 0},
      {la_private_key_can_exchange_keys_using_algorithm, true, kExchange, 1},
      {la_private_key_can_exchange_keys_using_algorithm, true, "algid:keyexchange:ECDH:cofactor:X963SHA512", 1},
      {la_public_key_can_encrypt_using_algorithm, false, "algid:encrypt:ECIES:ECDHE:KDFX963:SHA384:AESGCM", 1},
      {la_public_key_can_encrypt_using_algorithm, false, kExchange, 0},
      {la_public_key_can_verify_using_algorithm, false, "algid:sign:ECDSA:message-X962:SHA512", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    // Neither possible answer, so a query that succeeds without writing its output cannot pass.
    std::uint8_t answer = 0xAB;
    ASSERT_EQ(c.ask(c.on_private ? private_key : public_key, c.algorithm, &answer, nullptr), 0);
    EXPECT_EQ(answer, c.answer);
  }
}

// One right is taken from unauthorized to authorized and back. The order matters: everything
// between authorize_persisted and the final deauthorize relies on the key being usable, so that
// each failure there has its own cause.
TEST_F(Keys, OnlyAnAuthorizedRightsKeySignsAndItsSignaturesVerify) {
  const Bytes note = {'n', 'o', 't', 'e'};
  // The key handle exists before authorization and its kind is right. It is the use of the key
  // that is refused.
  auto refused = sign(note);
  EXPECT_EQ(refused.status, -1);
  EXPECT_EQ(refused.message, "The right is not authorized.");

  authorize_persisted();
  auto signature = sign(note);
  ASSERT_EQ(signature.status, 0);
  EXPECT_EQ(verify(note, signature.bytes), 0);
  // ECDSA signs afresh each time; both signatures are valid.
  auto second = sign(note);
  EXPECT_NE(second.bytes, signature.bytes);
  EXPECT_EQ(verify(note, second.bytes), 0);

  char* error = nullptr;
  // Differs from note in the case of its last letter, so one changed bit in the message is enough
  // to break the signature.
  const Bytes other = {'n', 'o', 't', 'E'};
  EXPECT_EQ(la_public_key_verify_data(public_key, other.data(), other.size(), signature.bytes.data(),
                                      signature.bytes.size(), kSignAlgorithm, &error),
            -67808);
  EXPECT_EQ(take_text(error), "The signature is not valid.");
  // These two bytes are an empty DER sequence with no numbers inside. They give the same status as
  // a well-formed signature that does not match, so callers have one code to handle.
  EXPECT_EQ(verify(note, Bytes{0x30, 0x00}), -67808);  // not even a signature

  // A digest signature over a SHA-256 digest verifies as a message signature of the message.
  Bytes digest(32);
  unsigned int length = 0;
  EVP_Digest(note.data(), note.size(), digest.data(), &length, EVP_sha256(), nullptr);
  // The digest algorithm signs the 32 bytes as they are, while the message algorithm hashes its
  // input first. Handing over the SHA-256 of note therefore signs the same value, and verify can
  // check it against note itself.
  auto over_digest = sign(digest, "algid:sign:ECDSA:digest-X962:SHA256");
  ASSERT_EQ(over_digest.status, 0);
  EXPECT_EQ(verify(note, over_digest.bytes), 0);
  // The note is passed where its digest belongs. It has 4 bytes, and a SHA-256 digest must have
  // exactly 32, so it is refused and not hashed or padded.
  auto short_digest = sign(note, "algid:sign:ECDSA:digest-X962:SHA256");
  EXPECT_EQ(short_digest.status, -50);
  EXPECT_EQ(short_digest.message, "The digest is 4 bytes long, not 32.");
  // Unlike the capability query, which answers 0 for such a name, signing with an unsupported
  // algorithm is an error, and its message repeats the name.
  auto unknown = sign(note, "algid:sign:RSA:raw");
  EXPECT_EQ(unknown.status, -50);
  EXPECT_EQ(unknown.message, "The key does not support the algorithm \"algid:sign:RSA:raw\".");

  // A NULL pointer with a count signs the empty message.
  auto empty = bytes_call([&](std::uint8_t** b, std::size_t* l, char** e) {
    // The count of 40 is ignored because the pointer is NULL. The verification below passes a
    // count of 0 and succeeds, which shows that the two calls mean the same message.
    return la_private_key_sign_data(private_key, nullptr, 40, kSignAlgorithm, b, l, e);
  });
  ASSERT_EQ(empty.status, 0);
  EXPECT_EQ(la_public_key_verify_data(public_key, nullptr, 0, empty.bytes.data(), empty.bytes.size(), kSignAlgorithm,
                                      nullptr),
            0);

  // A missing output pointer is noticed only after the signature was made, and the result is dropped.
  std::uint8_t* bytes = nullptr;
  // The earlier text was already handed to take_text, so the pointer is cleared before it is
  // passed to another call.
  error = nullptr;
  EXPECT_EQ(la_private_key_sign_data(private_key, note.data(), note.size(), kSignAlgorithm, &bytes, nullptr, &error),
            kInvalid);
  EXPECT_EQ(take_text(error), "missing output pointers for byte buffer");
  // No buffer is left with the caller, who would have no length for it and no reason to free it
  // after a failure.
  EXPECT_EQ(bytes, nullptr);

  // The same private key handle stops working at once, so authorization is looked at when the key
  // is used and not when the handle is made.
  ASSERT_EQ(la_persisted_right_deauthorize(persisted, nullptr), 0);
  EXPECT_EQ(sign(note).status, -1);
}

TEST_F(Keys, ThePublicKeyIsAnUncompressedPointAndTheSameFromEveryHandle) {
  // Public operations need no authorization: the fixture's right has not been authorized.
  const Bytes point = exported();
  // One leading byte and two coordinates of 32 bytes each: 1 + 32 + 32 = 65. The leading 0x04
  // marks the uncompressed form.
  ASSERT_EQ(point.size(), 65u);
  EXPECT_EQ(point[0], 0x04);
  void* again = nullptr;
  ASSERT_EQ(la_private_key_get_public_key(private_key, &again, nullptr), 0);
  // Asking again gives a new handle to the same key, and this one has to be released separately.
  EXPECT_NE(again, public_key);
  // exported reads the member, so the new handle is put there for one call. The second swap
  // restores the fixture's handle, so that the release below ends the new one.
  std::swap(again, public_key);
  EXPECT_EQ(exported(), point);
  std::swap(again, public_key);
  la_public_key_release(again);
}

TEST_F(Keys, EncryptionForThePublicKeyOpensWithThePrivateKeyOnly) {
  authorize_persisted();
  // A fixed seed makes sizes, plaintexts and changed positions the same in each run, so a failing
  // round can be repeated. The sealed bytes still differ between runs.
  std::mt19937 random(20240601);
  std::printf("seed 20240601\n");
  for (int round = 0; round < 40; ++round) {
    // Round 0 covers the empty plaintext; the other rounds take a size from 0 to 599.
    const std::size_t size = round == 0 ? 0 : random() % 600;
    Bytes plaintext(size);
    for (auto& b : plaintext) b = static_cast<std::uint8_t>(random());
    const char* algorithm = round % 2 ? kEncrypt : "algid:encrypt:ECIES:ECDHE:KDFX963:SHA256:AESGCM";
    SCOPED_TRACE(testing::Message() << "round " << round << " size " << size << " " << algorithm);
    auto sealed = bytes_call([&](std::uint8_t** b, std::size_t* l, char** e) {
      return la_public_key_encrypt_data(public_key, plaintext.data(), plaintext.size(), algorithm, b, l, e);
    });
    ASSERT_EQ(sealed.status, 0);
    // A sealed message is a 65-byte public point, ciphertext as long as the plaintext, and a
    // 16-byte tag. The empty plaintext of round 0 gives 81 bytes.
    EXPECT_EQ(sealed.bytes.size(), 65 + size + 16);
    auto opened = bytes_call([&](std::uint8_t** b, std::size_t* l, char** e) {
      return la_private_key_decrypt_data(private_key, sealed.bytes.data(), sealed.bytes.size(), algorithm, b, l, e);
    });
    ASSERT_EQ(opened.status, 0);
    EXPECT_EQ(opened.bytes, plaintext);
    // Any changed byte, or the other variant, does not open.
    Bytes tampered = sealed.bytes;
    // The position starts at 65, so the changed bit falls in the ciphertext or the tag and the
    // point stays valid. In round 0 there is no ciphertext, and the change lands in the tag.
    tampered[65 + random() % (tampered.size() - 65)] ^= 0x01;
    auto refused = bytes_call([&](std::uint8_t** b, std::size_t* l, char** e) {
      return la_private_key_decrypt_data(private_key, tampered.data(), tampered.size(), algorithm, b, l, e);
    });
    EXPECT_EQ(refused.status, -26275);
  }
  auto too_short = bytes_call([&](std::uint8_t** b, std::size_t* l, char** e) {
    // Three bytes are far fewer than the 81 of the shortest sealed message. The length is refused
    // with the same status as a changed message.
    const std::uint8_t few[] = {4, 1, 2};
    return la_private_key_decrypt_data(private_key, few, sizeof few, kEncrypt, b, l, e);
  });
  EXPECT_EQ(too_short.status, -26275);
}

TEST_F(Keys, KeyAgreementMatchesAnIndependentPeer) {
  authorize_persisted();
  PeerKey peer;
  // Computed by OpenSSL from the peer's private key and the bridge's public point. The bridge has
  // to reach the same value from the opposite pair.
  const Bytes shared = peer.agree(exported());
  // A NULL info means none is given and sends the flag as 0. A pointer to an empty vector sends
  // the flag as 1 with length 0, so the two cases can be told apart at the bridge.
  auto exchange = [&](const char* algorithm, std::int64_t size, const Bytes* info, const Bytes& with) {
    return bytes_call([&](std::uint8_t** b, std::size_t* l, char** e) {
      return la_private_key_exchange_keys_with_public_key(private_key, with.data(), with.size(), algorithm, size,
                                                          info ? info->data() : nullptr, info ? info->size() : 0,
                                                          info ? 1 : 0, b, l, e);
    });
  };
  // The raw secret ignores the parameters.
  EXPECT_EQ(exchange(kExchange, -1, nullptr, peer.point()).bytes, shared);
  // Asking for 7 bytes does not shorten the secret; all 32 come back.
  EXPECT_EQ(exchange(kExchange, 7, nullptr, peer.point()).bytes, shared);
  const Bytes info = {'t', 'a', 'v', 'r', 'i', 'n'};
  // 42 bytes need two digest blocks, so this also checks how the counter moves on and how the last
  // block is cut.
  EXPECT_EQ(exchange(kExchangeKdf, 42, &info, peer.point()).bytes, x963_sha256(shared, info, 42));
  EXPECT_EQ(exchange(kExchangeKdf, 32, nullptr, peer.point()).bytes, x963_sha256(shared, {}, 32));
  // Shared info present but empty is the same as none for the KDF.
  const Bytes nothing;
  EXPECT_EQ(exchange(kExchangeKdf, 32, &nothing, peer.point()).bytes, x963_sha256(shared, {}, 32));
  // A size of 0 is a valid request with an empty result. A negative size counts as no size at all
  // and is refused below, though the raw exchange accepts -1.
  auto zero = exchange(kExchangeKdf, 0, nullptr, peer.point());
  EXPECT_EQ(zero.status, 0);
  EXPECT_TRUE(zero.bytes.empty());
  auto no_size = exchange(kExchangeKdf, -1, nullptr, peer.point());
  EXPECT_EQ(no_size.status, -50);
  EXPECT_EQ(no_size.message, "The key exchange needs a requested size.");
  Bytes off_curve = peer.point();
  // Changes the last byte of Y and leaves X alone, so the point has the right length and leading
  // byte but does not lie on the curve. It must be refused before any secret is computed from it.
  off_curve[64] ^= 0x01;
  EXPECT_EQ(exchange(kExchange, -1, nullptr, off_curve).status, -50);
  EXPECT_EQ(exchange(kExchange, -1, nullptr, Bytes{}).status, -50);
}

// The handles stay open while the stored right is removed, and the right is authorized beforehand,
// so the failures afterwards come from the removal alone.
TEST_F(Keys, SecretsAndKeysOfARemovedRightAreGone) {
  authorize_persisted();
  auto loaded = bytes_call([&](std::uint8_t** b, std::size_t* l, char** e) { return la_secret_load_data(secret, b, l, e); });
  ASSERT_EQ(loaded.status, 0);
  EXPECT_EQ(loaded.bytes, Bytes(std::begin(secret_bytes), std::end(secret_bytes)));
  // Removes the right by the identifier the fixture stored it under. The existing secret and key
  // handles are not released by this.
  ASSERT_EQ(la_right_store_remove_right_for_identifier(store, "fixture", nullptr), 0);
  auto gone = bytes_call([&](std::uint8_t** b, std::size_t* l, char** e) { return la_secret_load_data(secret, b, l, e); });
  EXPECT_EQ(gone.status, -25300);
  // The status for a missing item, not the -1 of an unauthorized right: once the right is removed,
  // that is what the caller is told.
  EXPECT_EQ(sign({1}).status, -25300);
  // The public key was never secret: it still works.
  EXPECT_EQ(exported().size(), 65u);
}

}  // namespace
}  // namespace tavrin::testing_support
