/*
 * Records a chosen file as a sealed byte string and later checks that the same file is still at
 * its path. On the way out, create resolves the path, reads the file's status and passes both to
 * encode. On the way back, resolve lets decode check the seal, examines the recorded path and
 * compares the two with same_file. The seal is an HMAC under the caller's secret and fills the
 * last 32 bytes, so both directions need the same secret. No state is kept between calls.
 */
#include "bookmark/bookmark.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tavrin::platform::bookmark {
namespace {

constexpr std::size_t kNumberBytes = 8;
constexpr std::size_t kSealBytes = 32;
// Device, inode, stamp kind, seconds, nanoseconds, size.
constexpr std::size_t kStampedHead = 2 * kNumberBytes + 1 + kNumberBytes + 4 + kNumberBytes;
// Seals of stamped bookmarks cover this label too, so that data of one form never opens as the other.
constexpr std::string_view kStampedLabel = "tavrin-bookmark-v2";

// Writes the low `bytes` bytes of the value, highest first: 2049 in 8 bytes becomes six zero
// bytes, then 0x08 and 0x01.
void put_number(std::string& out, std::uint64_t value, int bytes = kNumberBytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// Precondition: `in` holds at least `bytes` bytes, which decode establishes with its size checks.
// The cast to unsigned char keeps a byte such as 0xff from sign-extending over the bits already
// read.
std::uint64_t get_number(std::string_view in, std::size_t bytes = kNumberBytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value = (value << 8) | static_cast<unsigned char>(in[i]);
  return value;
}

std::string seal(std::string_view label, std::string_view body, std::string_view secret) {
  const std::string sealed_text = std::string(label) + std::string(body);
  unsigned char tag[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
           reinterpret_cast<const unsigned char*>(sealed_text.data()), sealed_text.size(), tag, &length) == nullptr ||
      length != kSealBytes) {
    throw BookmarkError("Bookmark could not be sealed");
  }
  return std::string(reinterpret_cast<const char*>(tag), length);
}

// CRYPTO_memcmp takes equally long wherever the bytes differ, so timing does not tell how much of
// a tag matched. It reads 32 bytes of `tag` whatever its size; decode passes exactly that many.
bool sealed_by(std::string_view label, std::string_view body, std::string_view tag, std::string_view secret) {
  const auto expected = seal(label, body, secret);
  return CRYPTO_memcmp(expected.data(), tag.data(), kSealBytes) == 0;
}

[[noreturn]] void system_failure(int error) { throw BookmarkError(std::strerror(error)); }

FileStatus status_from(const struct statx& info) {
  FileStatus status;
  status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  status.inode = info.stx_ino;
  // The kernel sets this mask bit only when it filled in a birth time. Without the check, a zeroed
  // field would pass for a real birth time and stamp_of would never fall back to the change time.
  if (info.stx_mask & STATX_BTIME) status.birth = FileTime{info.stx_btime.tv_sec, info.stx_btime.tv_nsec};
  status.change = {info.stx_ctime.tv_sec, info.stx_ctime.tv_nsec};
  status.size = info.stx_size;
  return status;
}

FileStatus status_with(int dirfd, const char* path, int flags) {
  struct statx info{};
  if (::statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) system_failure(errno);
  return status_from(info);
}

}  // namespace

std::string encode(const FileIdentity& file, std::string_view secret) {
  std::string data;
  put_number(data, file.device);
  put_number(data, file.inode);
  data.push_back(static_cast<char>(file.stamp.kind));
  // Times before 1970 are negative; -5 is stored as 0xfffffffffffffffb, and the cast back in
  // decode restores it.
  put_number(data, static_cast<std::uint64_t>(file.stamp.time.seconds));
  put_number(data, file.stamp.time.nanoseconds, 4);
  put_number(data, file.stamp.size);
  data += file.path;
  return data + seal(kStampedLabel, data, secret);
}

std::optional<FileIdentity> decode(std::string_view data, std::string_view secret) {
  // The shortest valid data is 48 bytes: device, inode, an empty path in the earlier form, and the
  // seal.
  if (data.size() < 2 * kNumberBytes + kSealBytes) return std::nullopt;
  const auto body = data.substr(0, data.size() - kSealBytes);
  const auto tag = data.substr(body.size());
  FileIdentity file{{}, get_number(body), get_number(body.substr(kNumberBytes)), {}};
  // Length alone cannot tell the forms apart: an earlier body with a path of 21 bytes or more also
  // reaches the 37 bytes of a stamped head. The labelled seal decides, and a mismatch falls
  // through to the unlabelled check.
  if (body.size() >= kStampedHead && sealed_by(kStampedLabel, body, tag, secret)) {
    const auto kind = static_cast<FileStamp::Kind>(static_cast<unsigned char>(body[2 * kNumberBytes]));
    // An unknown kind is refused even under a valid seal, because same_file would fall out of its
    // switch and count it as a match.
    if (kind != FileStamp::Kind::none && kind != FileStamp::Kind::birth && kind != FileStamp::Kind::change) return std::nullopt;
    file.stamp.kind = kind;
    // The offsets mirror the order in encode: kind at 16, seconds at 17, nanoseconds at 25, size
    // at 29, path from 37. Both functions must change together.
    file.stamp.time.seconds = static_cast<std::int64_t>(get_number(body.substr(2 * kNumberBytes + 1)));
    file.stamp.time.nanoseconds = static_cast<std::uint32_t>(get_number(body.substr(3 * kNumberBytes + 1), 4));
    file.stamp.size = get_number(body.substr(3 * kNumberBytes + 5));
    file.path = body.substr(kStampedHead);
    return file;
  }
  // The earlier form: device, inode and path, sealed without a label.
  if (!sealed_by({}, body, tag, secret)) return std::nullopt;
  file.path = body.substr(2 * kNumberBytes);
  return file;
}

FileStatus status_at(const std::string& path) { return status_with(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW); }

// With AT_EMPTY_PATH and an empty path, statx examines the descriptor itself, so a rename of the
// open file does not matter.
FileStatus status_of(int fd) { return status_with(fd, "", AT_EMPTY_PATH); }

FileStamp stamp_of(const FileStatus& status) {
  if (status.birth) return {FileStamp::Kind::birth, *status.birth, 0};
  return {FileStamp::Kind::change, status.change, status.size};
}

bool same_file(const FileIdentity& recorded, const FileStatus& now) {
  if (now.device != recorded.device || now.inode != recorded.inode) return false;
  switch (recorded.stamp.kind) {
    case FileStamp::Kind::birth:
      // The same device and inode keep their file system, which keeps birth times still.
      return now.birth && *now.birth == recorded.stamp.time;
    case FileStamp::Kind::change:
      return now.change == recorded.stamp.time && now.size == recorded.stamp.size;
    case FileStamp::Kind::none:
      break;
  }
  return true;
}

std::string create(const std::string& path, std::string_view secret) {
  std::error_code error;
  // Links are resolved before the status is taken, because status_at does not follow a final link
  // and would record the link's own inode.
  const auto real = std::filesystem::canonical(path, error);
  if (error) system_failure(error.value());
  const auto status = status_at(real.string());
  return encode({real.string(), status.device, status.inode, stamp_of(status)}, secret);
}

FileIdentity resolve(std::string_view data, std::string_view secret) {
  auto file = decode(data, secret);
  if (!file) throw BookmarkError("Invalid bookmark");
  // A symbolic link put at the path later is judged by its own inode, not by its target's.
  if (!same_file(*file, status_at(file->path))) throw BookmarkError(replaced_error);
  return *file;
}

}  // namespace tavrin::platform::bookmark
