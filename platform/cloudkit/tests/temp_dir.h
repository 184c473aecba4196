#pragma once
// Test helper: a fresh folder under the temporary directory, removed afterwards.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace tavrin::testing {

/// A new empty folder, deleted with everything in it when the helper goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tavrin::testing
