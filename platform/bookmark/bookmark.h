#pragma once
// Bookmarks of files: what a file was when the writer chose it (its path, device, inode and what the
// file system tells of the file's birth), sealed so that nobody but the holder of the profile's secret
// can make or alter one.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrin::platform::bookmark {

/// A failure of the platform; its text is the description a caller shows.
class BookmarkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A file time.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool operator==(const FileTime&) const = default;
};

/// What tells the chosen file from a later one that the file system put at its device and inode (an
/// inode is reused once its file is deleted).
struct FileStamp {
  enum class Kind : std::uint8_t {
    none,    ///< nothing: a bookmark made before stamps were kept; device and inode alone decide
    birth,   ///< the file's birth time, where the file system keeps one: the file may change freely
    change,  ///< the change time and size at choosing, where it keeps none: a changed file counts as another
  };
  Kind kind = Kind::none;
  FileTime time;
  std::uint64_t size = 0;  ///< with `change` only
  bool operator==(const FileStamp&) const = default;
};

/// The file a bookmark names.
struct FileIdentity {
  std::string path;  ///< absolute, without symbolic links, "." or ".."
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  FileStamp stamp;
  bool operator==(const FileIdentity&) const = default;
};

/// What the file system tells of a file now.
struct FileStatus {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::optional<FileTime> birth;  ///< absent where the file system keeps no birth time
  FileTime change;
  std::uint64_t size = 0;
};

/// Bookmark data of `file`: device and inode (8 bytes each, big-endian), the stamp's kind (1 byte), time
/// (8 bytes of seconds, 4 of nanoseconds) and size (8 bytes), the path's bytes, then an HMAC-SHA256 of the
/// bookmark label and all of it under `secret`.
std::string encode(const FileIdentity& file, std::string_view secret);

/// The file of bookmark data sealed under `secret`, in the form above or the earlier one without a stamp
/// (device, inode, path and an HMAC-SHA256 of them); nothing when the data is too short or its seal does
/// not match (altered, forged, or made for another profile).
std::optional<FileIdentity> decode(std::string_view data, std::string_view secret);

/// The status of the file at `path`, not following a symbolic link there. Throws BookmarkError with the
/// system's text when it cannot be examined.
FileStatus status_at(const std::string& path);

/// The status of the open file `fd`. Throws BookmarkError with the system's text.
FileStatus status_of(int fd);

/// The stamp of a file in `status`: its birth time when there is one, else its change time and size.
FileStamp stamp_of(const FileStatus& status);

/// True when `now` is the file `recorded` names: the same device and inode, and a stamp that matches (the
/// birth time, or the change time and size, that the bookmark kept).
bool same_file(const FileIdentity& recorded, const FileStatus& now);

/// Bookmark data of the file at `path`, after resolving its symbolic links. Throws BookmarkError
/// with the system's text when the file cannot be examined.
std::string create(const std::string& path, std::string_view secret);

/// The file of bookmark data, found at its path and still the same file (same_file). Throws
/// BookmarkError: "Invalid bookmark" for data that does not open, the system's text when nothing is at
/// the path, and `replaced_error` when another file is. Where the file system keeps birth times a file
/// that merely changed is still the same file; where it keeps none, a change since choosing counts as
/// another file.
FileIdentity resolve(std::string_view data, std::string_view secret);

/// The text of the error of a bookmark whose file was replaced.
inline constexpr const char* replaced_error = "Reference file was replaced since it was chosen";

}  // namespace tavrin::platform::bookmark
