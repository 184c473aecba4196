/*
 * Finds or makes the secret that seals a profile's bookmarks, stored as base64 text in a Keychain
 * item identified by a fixed service string and the profile's folder path. profile_secret reads
 * first, generates only when nothing is stored, and adopts the stored value when another process
 * added one in between.
 */
#include "bookmark/bookmark_secret.h"

#include <openssl/rand.h>

#include <mutex>
#include <stdexcept>

#include "bookmark/bookmark.h"
#include "system/data_folder.h"
#include "text/base64.h"

namespace tavrin::platform::bookmark {
namespace {

// Part of the item's identity: with another value, existing secrets would not be found and
// bookmarks sealed under them would no longer open.
constexpr const char* kService = "com.holbek.tavrin.reference-bookmarks";
constexpr const char* kApplicationIdentifier = "com.holbek.tavrin";
constexpr int kSecretBytes = 32;

[[noreturn]] void unavailable() { throw BookmarkError("Secure storage unavailable"); }

std::optional<std::string> stored_secret(keychain::Keychain& keychain, const keychain::GenericPassword& item) {
  std::optional<std::string> text;
  try {
    text = keychain::read_text(keychain, item);
  } catch (const std::runtime_error&) {
    unavailable();
  }
  // Only a missing item yields nothing and lets the caller make a secret. An undecodable or
  // wrongly sized one throws, as a new secret would not open the existing bookmarks.
  if (!text) return std::nullopt;
  auto secret = text::base64_decode(*text);
  if (!secret || secret->size() != kSecretBytes) unavailable();
  return secret;
}

}  // namespace

keychain::GenericPassword secret_item(const std::filesystem::path& data_folder) {
  // Different spellings must give one item: "/a/./b" and "/a/c/../b" both become "/a/b".
  auto folder = std::filesystem::absolute(data_folder).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // "/a/" is "/a"
  return {kService, folder.string(), false};
}

std::string profile_secret(keychain::Keychain& keychain, const std::filesystem::path& data_folder) {
  // The Keychain's add looks before it writes; two first uses in one process must not both write.
  static std::mutex making;
  const std::lock_guard lock(making);
  const auto item = secret_item(data_folder);
  if (auto secret = stored_secret(keychain, item)) return *secret;
  std::string secret(kSecretBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(secret.data()), kSecretBytes) != 1) unavailable();
  // Another process may have added one meanwhile: then that one is the profile's secret.
  const auto added = keychain.add(item, text::base64_encode(secret));
  if (added == keychain::Status::success) return secret;
  if (added != keychain::Status::duplicate_item) unavailable();
  // The freshly generated bytes are dropped here; returning them would seal bookmarks that the
  // stored secret cannot open.
  if (auto stored = stored_secret(keychain, item)) return *stored;
  unavailable();
}

std::string running_profile_secret() { return profile_secret(keychain::system_keychain(), tavrin::system::data_folder(kApplicationIdentifier)); }

}  // namespace tavrin::platform::bookmark
