/*
 * Draws random values, hashes text and formats times for the rest of the server. Functions that
 * need libsodium start it through ensureSodium first, and raw bytes become text through hex. The
 * clock and time-format functions use neither.
 */
#include "tokens.h"

#include <sodium.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace tavrin::backend {
namespace {

void ensureSodium() {
  // The static runs sodium_init once, even when threads race here; it answers 1 if already
  // initialised, so only a negative result is a failure.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium failed to initialise");
}

std::string hex(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex also writes a terminating NUL: 32 bytes need 65 characters, and pop_back leaves
  // 64.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

std::string randomHex(std::size_t bytes) {
  ensureSodium();
  // The buffer caps `bytes` at 64.
  std::array<unsigned char, 64> buffer{};
  randombytes_buf(buffer.data(), bytes);
  return hex(buffer.data(), bytes);
}

}  // namespace

std::string newSecret() { return randomHex(32); }
std::string newRequestId() { return randomHex(16); }

std::string newUuid() {
  ensureSodium();
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  // Byte 6 carries the version and byte 8 the variant: 0xff becomes 0x4f here and 0xbf below.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  const std::string h = hex(b.data(), b.size());
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string newLibraryCode() {
  ensureSodium();
  // randombytes_uniform(9) gives 0 to 8, so the code never starts with 0.
  std::string code(1, static_cast<char>('1' + randombytes_uniform(9)));
  for (int i = 0; i < 7; ++i) code.push_back(static_cast<char>('0' + randombytes_uniform(10)));
  return code;
}

std::string sha256Hex(const std::string& text) {
  ensureSodium();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return hex(digest.data(), digest.size());
}

std::int64_t nowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string isoTime(std::int64_t millis) {
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis % 1000));
  return buffer;
}

}  // namespace tavrin::backend
