/*
 * Makes key pairs and signatures by running outside programs on files in one temporary folder per
 * SigningKey, then reads the results back as Base64.
 */
#include "signing.h"

#include "text/base64.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavrin::testing {

// A file that cannot be opened gives an empty string, not an error; the start-up tests rely on
// this for logs that were never written.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void write_file(const std::filesystem::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

SigningKey::SigningKey() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-key-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in this buffer, so pattern names the real folder from here on.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for the key pair");
  folder_ = pattern;
  const std::string command = std::string("bash '") + TAVRIN_MAKE_KEY_PAIR + "' '" + pattern + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make a minisign key pair");
}

SigningKey::~SigningKey() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string SigningKey::public_key() const { return text::base64_encode(read_file(folder_ / "key.pub")); }

std::string SigningKey::sign(const std::string& data, bool legacy) const {
  // Calls on one key reuse the same package and signature files, so they must not overlap.
  write_file(folder_ / "package", data);
  const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + (folder_ / "key.sec").string() +
                              "' -m '" + (folder_ / "package").string() + "' -x '" + (folder_ / "package.minisig").string() +
                              "' >/dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot sign with minisign");
  return text::base64_encode(read_file(folder_ / "package.minisig"));
}

}  // namespace tavrin::testing
