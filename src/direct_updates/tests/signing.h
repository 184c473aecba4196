#pragma once
// Throwaway minisign key pairs and signatures made with the minisign program at test time.

#include <filesystem>
#include <string>

namespace tavrin::testing {

/// A key pair in its own temporary folder, removed with the object.
class SigningKey {
 public:
  SigningKey();
  ~SigningKey();
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  /// Base64 of the public key file, as the updater's settings hold it.
  std::string public_key() const;
  /// Base64 of the minisign signature file of `data` (pre-hashed, or legacy when `legacy`).
  std::string sign(const std::string& data, bool legacy = false) const;

 private:
  std::filesystem::path folder_;
};

/// The bytes of a file.
std::string read_file(const std::filesystem::path& path);
/// Writes `data` to a file.
void write_file(const std::filesystem::path& path, const std::string& data);

}  // namespace tavrin::testing
