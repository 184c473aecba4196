#pragma once
// The file-system extension's scope: pages read and write only what the user picked in a dialog.

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace tavrin::shell {

/// Paths the user picked in this process. A picked file allows exactly that file; a picked
/// directory allows everything below it. Paths are compared after resolving "." , ".." and links,
/// so a path cannot walk out of what was picked. Thread-safe.
class FileScope {
 public:
  /// Allows one file picked in an open or save dialog.
  void allow_file(const std::filesystem::path& path);
  /// Allows a picked directory and everything below it.
  void allow_directory(const std::filesystem::path& path);
  /// True when `path` was picked or lies below a picked directory.
  bool allows(const std::filesystem::path& path) const;
  /// Throws CommandError "forbidden path: <path>" (the path as given) unless allowed.
  void check(std::string_view path) const;

  /// Reads a whole file inside the scope (errors carry the system's text).
  std::string read_file(std::string_view path) const;
  /// Replaces a file inside the scope with `bytes` (created when missing).
  void write_file(std::string_view path, std::string_view bytes) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> files_;
  std::set<std::filesystem::path> directories_;
};

}  // namespace tavrin::shell
