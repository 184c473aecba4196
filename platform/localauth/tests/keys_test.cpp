// P-256 keys and the algorithm tables: every signature scheme signs and verifies, agreement is the
// same from both sides, ECIES opens only with its key, and hex reads back what it wrote.

#include <gtest/gtest.h>

#include <random>

#include "platform/localauth/ec_key.h"
#include "platform/localauth/key_algorithms.h"

namespace tavrin::platform::localauth {
namespace {

// The platform error a call throws, or code 0.
template <class Call>
PlatformError failure_of(Call&& call) {
  // An exception of another type isn't caught here, so it leaves the helper and fails the test
  // that called it.
  try {
    call();
  } catch (const PlatformFailure& failure) {
    return failure.error();
  }
  return {};
}

TEST(KeyAlgorithms, IdentifiersMapToTheirSchemesAndNothingElseDoes) {
  struct Case {
    const char* algorithm;
    char kind;  // s: signature, x: key exchange, e: encryption, -: none
    const char* digest;
    bool flag;  // message (s), variable IV (e)
  };
  // The last five rows are near misses of valid identifiers: an unknown digest, an empty digest
  // after the colon, an extra part, upper case and the empty string. A null digest on an accepted
  // row means the identifier names none.
  const Case cases[] = {
      {"algid:sign:ECDSA:message-X962:SHA256", 's', "SHA256", true},
      {"algid:sign:ECDSA:message-X962:SHA1", 's', "SHA1", true},
      {"algid:sign:ECDSA:digest-X962:SHA512", 's', "SHA512", false},
      {"algid:sign:ECDSA:digest-X962", 's', nullptr, false},
      {"algid:keyexchange:ECDH:standard", 'x', nullptr, false},
      {"algid:keyexchange:ECDH:cofactor:X963SHA384", 'x', "SHA384", false},
      {"algid:encrypt:ECIES:ECDHE:KDFX963:SHA256:AESGCM", 'e', "SHA256", false},
      {"algid:encrypt:ECIES:ECDHC:KDFX963:SHA224:AESGCM-KDFIV", 'e', "SHA224", true},
      {"algid:sign:ECDSA:message-X962:SHA3", '-', nullptr, false},
      {"algid:sign:ECDSA:message-X962:", '-', nullptr, false},
      {"algid:keyexchange:ECDH:standard:X963SHA256:extra", '-', nullptr, false},
      {"ALGID:SIGN:ECDSA:MESSAGE-X962:SHA256", '-', nullptr, false},
      {"", '-', nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    // Each string goes through all three parsers, so one that two of them accept fails as surely
    // as one that none accepts.
    auto s = signature_scheme(c.algorithm);
    auto x = key_exchange_scheme(c.algorithm);
    auto e = encryption_scheme(c.algorithm);
    EXPECT_EQ(s.has_value(), c.kind == 's');
    EXPECT_EQ(x.has_value(), c.kind == 'x');
    EXPECT_EQ(e.has_value(), c.kind == 'e');
    // At most one scheme should be set, and its digest is taken. EXPECT_STREQ counts two null
    // pointers as equal and null as different from any text, so rows without a digest need no
    // branch of their own.
    const char* digest = s ? s->digest : x ? x->kdf_digest : e ? e->kdf_digest : nullptr;
    EXPECT_STREQ(digest, c.digest);
    if (s) {
      EXPECT_EQ(s->message, c.flag);
    }
    if (e) {
      EXPECT_EQ(e->variable_iv, c.flag);
    }
  }
}

TEST(EcKeys, EverySignatureSchemeSignsAndVerifies) {
  const ec::KeyPair pair = ec::generate();
  // An uncompressed P-256 point is one 0x04 byte and two 32-byte coordinates: 1 + 32 + 32 = 65.
  EXPECT_EQ(pair.public_point.size(), 65u);
  EXPECT_EQ(ec::public_point_of(pair.private_der), pair.public_point);
  const Bytes message = {'c', 'h', 'a', 'p', 't', 'e', 'r'};
  for (const char* digest : {"SHA1", "SHA224", "SHA256", "SHA384", "SHA512"}) {
    SCOPED_TRACE(digest);
    const auto scheme = *signature_scheme(std::string("algid:sign:ECDSA:message-X962:") + digest);
    const Bytes signature = ec::sign(pair.private_der, scheme, message);
    EXPECT_TRUE(ec::verify(pair.public_point, scheme, message, signature));
    Bytes other = message;
    // Flipping the lowest bit turns the final 'r' (0x72) into 's' (0x73), the smallest change a
    // signature has to notice.
    other.back() ^= 1;
    EXPECT_FALSE(ec::verify(pair.public_point, scheme, other, signature));
    EXPECT_FALSE(ec::verify(ec::generate().public_point, scheme, message, signature));
  }
  // Three arbitrary bytes are no DER private key, so signing must report a decode error.
  EXPECT_EQ(failure_of([&] { ec::sign(SecretBytes(Bytes{1, 2, 3}), *signature_scheme("algid:sign:ECDSA:digest-X962"), message); })
                .code,
            security_codes::decode);
}

TEST(EcKeys, AgreementIsTheSameFromBothSides) {
  const ec::KeyPair a = ec::generate();
  const ec::KeyPair b = ec::generate();
  // A null digest asks for the bare shared secret; the second scheme passes that secret through a
  // SHA256 key derivation that takes a length and shared info.
  const KeyExchangeScheme raw{nullptr};
  const KeyExchangeScheme kdf{"SHA256"};
  EXPECT_EQ(ec::exchange(a.private_der, b.public_point, raw, std::nullopt, std::nullopt),
            ec::exchange(b.private_der, a.public_point, raw, std::nullopt, std::nullopt));
  const Bytes info = {9, 8, 7};
  // 48 bytes is more than one 32-byte SHA256 output, so the derivation has to join a second block
  // and cut it to 16 bytes.
  const Bytes ab = ec::exchange(a.private_der, b.public_point, kdf, 48, info);
  EXPECT_EQ(ab.size(), 48u);
  EXPECT_EQ(ab, ec::exchange(b.private_der, a.public_point, kdf, 48, info));
  // Shared info that is one byte shorter must give another key, which shows that it enters the
  // derivation.
  EXPECT_NE(ab, ec::exchange(b.private_der, a.public_point, kdf, 48, Bytes{9, 8}));
  // A length of 2^40 bytes must be refused as a parameter error. The int64_t is needed because
  // shifting a plain int by 40 is undefined.
  EXPECT_EQ(failure_of([&] { ec::exchange(a.private_der, b.public_point, kdf, int64_t{1} << 40, info); }).code,
            security_codes::param);
  Bytes not_a_point = b.public_point;
  // 0x02 announces a compressed point, which would be 33 bytes long, so it contradicts the 65
  // bytes given here.
  not_a_point[0] = 0x02;
  EXPECT_EQ(failure_of([&] { ec::exchange(a.private_der, not_a_point, raw, std::nullopt, std::nullopt); }).code,
            security_codes::param);
}

TEST(EcKeys, EciesOpensOnlyWithItsKeyForRandomMessages) {
  const ec::KeyPair mine = ec::generate();
  const ec::KeyPair other = ec::generate();
  std::mt19937 random(7331);
  for (int round = 0; round < 60; ++round) {
    // Sizes run from 0 to 1999; the fixed seed makes a failing round repeatable.
    Bytes plaintext(random() % 2000);
    for (auto& b : plaintext) b = static_cast<std::uint8_t>(random());
    // The remainders by 3 and by 2 together cover both digests with both IV variants: round 0 is
    // SHA512 variable, 1 SHA256 fixed, 2 SHA256 variable and 3 SHA512 fixed.
    const EncryptionScheme scheme{round % 3 == 0 ? "SHA512" : "SHA256", round % 2 == 0};
    SCOPED_TRACE(testing::Message() << "seed 7331 round " << round << " size " << plaintext.size());
    const Bytes sealed = ec::encrypt(mine.public_point, scheme, plaintext);
    EXPECT_EQ(ec::decrypt(mine.private_der, scheme, sealed), plaintext);
    EXPECT_EQ(failure_of([&] { ec::decrypt(other.private_der, scheme, sealed); }).code, security_codes::decode);
    // The right key with the other IV variant must fail too, so the variant has to be known to the
    // reader of the sealed bytes.
    const EncryptionScheme other_variant{scheme.kdf_digest, !scheme.variable_iv};
    EXPECT_EQ(failure_of([&] { ec::decrypt(mine.private_der, other_variant, sealed); }).code, security_codes::decode);
  }
}

TEST(Hex, ReadsBackWhatItWritesAndRefusesWhatIsNotHex) {
  std::mt19937 random(99);
  for (int round = 0; round < 200; ++round) {
    // Lengths from 0 to 63, so the empty text can occur and must read back as empty bytes, not as
    // a refusal.
    Bytes bytes(random() % 64);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const std::string text = to_hex(bytes);
    EXPECT_EQ(text.size(), bytes.size() * 2);
    EXPECT_EQ(from_hex(text), bytes) << "seed 99 round " << round;
  }
  EXPECT_EQ(from_hex("0aFf"), (Bytes{0x0a, 0xff}));
  // Refused are an odd length, characters that aren't hex digits, a leading space and a 0x prefix.
  for (const char* bad : {"0", "0g", "zz", " 00", "0x00"}) EXPECT_EQ(from_hex(bad), std::nullopt) << bad;
  // The argument counts bytes, and each byte becomes two digits.
  EXPECT_EQ(ec::random_hex(16).size(), 32u);
  EXPECT_NE(ec::random_hex(16), ec::random_hex(16));
}

}  // namespace
}  // namespace tavrin::platform::localauth
