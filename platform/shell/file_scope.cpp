/*
 * Keeps the set of picked paths and performs file reads and writes against it. Paths are stored in
 * resolved form and requests are resolved the same way before comparison; read_file and write_file
 * both go through check first. The mutex guards the two sets, not the file work.
 */
#include "file_scope.h"

#include "invocation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tavrin::shell {
namespace {

// The weak form accepts a path whose last parts do not exist yet, as with a new file to be saved.
// An empty result means failure.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  auto result = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? std::filesystem::path() : result;
}

// Compares whole components: "/a/docs" covers "/a/docs/x" and itself, but not "/a/docs2", which a
// plain text prefix would let in.
bool below(const std::filesystem::path& path, const std::filesystem::path& directory) {
  auto [dir_end, path_it] = std::mismatch(directory.begin(), directory.end(), path.begin(), path.end());
  return dir_end == directory.end();
}

[[noreturn]] void system_error(std::string_view path) {
  throw CommandError(std::string(std::strerror(errno)) + " (" + std::string(path) + ")");
}

}  // namespace

void FileScope::allow_file(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  files_.insert(resolved(path));
}

void FileScope::allow_directory(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  directories_.insert(resolved(path));
}

bool FileScope::allows(const std::filesystem::path& path) const {
  if (path.empty() || !path.is_absolute()) return false;
  const auto target = resolved(path);
  if (target.empty()) return false;
  std::lock_guard lock(mutex_);
  if (files_.contains(target)) return true;
  for (const auto& directory : directories_) {
    if (below(target, directory)) return true;
  }
  return false;
}

void FileScope::check(std::string_view path) const {
  if (!allows(std::filesystem::path(path))) throw CommandError("forbidden path: " + std::string(path));
}

std::string FileScope::read_file(std::string_view path) const {
  check(path);
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) system_error(path);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) system_error(path);
  return bytes;
}

void FileScope::write_file(std::string_view path, std::string_view bytes) const {
  check(path);
  std::ofstream out{std::string(path), std::ios::binary | std::ios::trunc};
  if (!out) system_error(path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing brings buffered write errors out here, where they can still be reported; the
  // destructor would swallow them.
  out.flush();
  if (!out) system_error(path);
}

}  // namespace tavrin::shell
