#include "bookmark/bookmark.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tavrin::platform::bookmark {
namespace {

constexpr std::size_t kNumberBytes = 8;
constexpr std::size_t kSealBytes = 32;

void put_number(std::string& out, std::uint64_t value) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

std::uint64_t get_number(std::string_view in) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < kNumberBytes; ++i) value = (value << 8) | static_cast<unsigned char>(in[i]);
  return value;
}

std::string seal(std::string_view body, std::string_view secret) {
  unsigned char tag[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
           reinterpret_cast<const unsigned char*>(body.data()), body.size(), tag, &length) == nullptr ||
      length != kSealBytes) {
    throw BookmarkError("Bookmark could not be sealed");
  }
  return std::string(reinterpret_cast<const char*>(tag), length);
}

[[noreturn]] void system_failure(int error) { throw BookmarkError(std::strerror(error)); }

}  // namespace

std::string encode(const FileIdentity& file, std::string_view secret) {
  std::string data;
  put_number(data, file.device);
  put_number(data, file.inode);
  data += file.path;
  return data + seal(data, secret);
}

std::optional<FileIdentity> decode(std::string_view data, std::string_view secret) {
  if (data.size() < 2 * kNumberBytes + kSealBytes) return std::nullopt;
  const auto body = data.substr(0, data.size() - kSealBytes);
  const auto expected = seal(body, secret);
  if (CRYPTO_memcmp(expected.data(), data.data() + body.size(), kSealBytes) != 0) return std::nullopt;
  return FileIdentity{std::string(body.substr(2 * kNumberBytes)), get_number(body), get_number(body.substr(kNumberBytes))};
}

std::string create(const std::string& path, std::string_view secret) {
  std::error_code error;
  const auto real = std::filesystem::canonical(path, error);
  if (error) system_failure(error.value());
  struct stat info{};
  if (::stat(real.c_str(), &info) != 0) system_failure(errno);
  return encode({real.string(), static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)}, secret);
}

FileIdentity resolve(std::string_view data, std::string_view secret) {
  auto file = decode(data, secret);
  if (!file) throw BookmarkError("Invalid bookmark");
  struct stat info{};
  if (::lstat(file->path.c_str(), &info) != 0) system_failure(errno);
  if (static_cast<std::uint64_t>(info.st_dev) != file->device || static_cast<std::uint64_t>(info.st_ino) != file->inode) {
    throw BookmarkError("Reference file was replaced since it was chosen");
  }
  return *file;
}

}  // namespace tavrin::platform::bookmark
