#pragma once
// Bookmarks of files: what a file was when the writer chose it (its path, device and inode),
// sealed so that nobody but the holder of the profile's secret can make or alter one.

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

/// The file a bookmark names.
struct FileIdentity {
  std::string path;  ///< absolute, without symbolic links, "." or ".."
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// Bookmark data of `file`: device and inode (8 bytes each, big-endian), the path's bytes, then an
/// HMAC-SHA256 of all of it under `secret`.
std::string encode(const FileIdentity& file, std::string_view secret);

/// The file of bookmark data sealed under `secret`; nothing when the data is too short or its
/// seal does not match (altered, forged, or made for another profile).
std::optional<FileIdentity> decode(std::string_view data, std::string_view secret);

/// Bookmark data of the file at `path`, after resolving its symbolic links. Throws BookmarkError
/// with the system's text when the file cannot be examined.
std::string create(const std::string& path, std::string_view secret);

/// The file of bookmark data, found at its path and still the same file (same device and inode).
/// Throws BookmarkError: "Invalid bookmark" for data that does not open, the system's text when
/// nothing is at the path, and "Reference file was replaced since it was chosen" when another
/// file is. A file that merely changed is still the same file.
FileIdentity resolve(std::string_view data, std::string_view secret);

}  // namespace tavrin::platform::bookmark
