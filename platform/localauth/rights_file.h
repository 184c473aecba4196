#pragma once
// The right store's file: what is kept of each persisted right (never its secret or private key,
// which live in the keychain), and the folder that holds the file with a lock between processes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/localauth/bytes.h"

namespace tavrin::platform::localauth {

/// What is kept of one persisted right.
struct StoredRight {
  std::string identifier;
  /// Names the right's keychain items; new for every save.
  std::string item;
  /// The requirement's text form.
  std::string requirement;
  std::int64_t tag = 0;
  /// The public point of the right's key.
  Bytes public_key;
  /// Whether a secret was saved with the right (it may be empty).
  bool has_secret = false;
  /// The enrolled set a right bound to one was saved with.
  std::optional<Bytes> bound_enrolment;
  bool operator==(const StoredRight&) const = default;
};

/// The whole file.
struct RightsFile {
  /// Names this store's keychain items, so that two profiles never share them.
  std::string store;
  std::vector<StoredRight> rights;
  bool operator==(const RightsFile&) const = default;

  /// The right stored under `identifier`, or nullptr.
  const StoredRight* find(std::string_view identifier) const;
};

/// The file's text (JSON).
std::string encode_rights_file(const RightsFile& file);
/// Reads the file's text; nothing when it is damaged (not JSON, a field missing or of the wrong
/// type, hex that is not hex, a requirement that is not one, an identifier twice).
std::optional<RightsFile> decode_rights_file(std::string_view text);

/// The store's folder, locked against other processes for as long as this object lives. The
/// folder is made (owner-only) when it is missing.
class RightsFolder {
 public:
  /// Locks `folder`; throws `PlatformFailure` when it cannot be made or locked.
  explicit RightsFolder(std::filesystem::path folder);
  ~RightsFolder();
  RightsFolder(const RightsFolder&) = delete;
  RightsFolder& operator=(const RightsFolder&) = delete;

  /// The file's contents; a file not yet written reads as empty, a damaged one throws
  /// `PlatformFailure` (decode) and is left as it is.
  std::optional<RightsFile> read() const;
  /// Replaces the file as a whole (written aside, then renamed over it), readable by the owner only.
  void write(const RightsFile& file) const;

 private:
  std::filesystem::path folder_;
  int lock_fd_ = -1;
};

}  // namespace tavrin::platform::localauth
