#pragma once
// The updater extension: reads the release description at the feed address, downloads the
// offered package, checks its minisign signature against the configured key, installs it over
// the running program and restarts into it.

#include <optional>
#include <stdexcept>
#include <string>

namespace tavrin::shell {

class App;

/// A failure of the updater; what() is the text the program prints after its prefix.
class UpdaterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// This build's member of the release description's `platforms` object.
inline constexpr const char* updater_platform = "linux-x86_64";

/// What the updater is built from.
struct UpdaterSettings {
  std::string endpoint;         ///< the release description's HTTPS address
  std::string pubkey;           ///< Base64 of a minisign public key file
  std::string current_version;  ///< the running program's version, e.g. "1.1.1"
};

/// A newer release offered by the feed.
struct Update {
  std::string version;
  std::string url;        ///< the package to download
  std::string signature;  ///< Base64 of the package's minisign signature file
};

/// A minisign public key: key id and Ed25519 key.
struct MinisignKey {
  unsigned char id[8];
  unsigned char key[32];
};

/// Reads Base64 of a minisign public key file; throws UpdaterError when it is not one.
MinisignKey parse_minisign_key(const std::string& base64_file);

/// Verifies `signature` (Base64 of a minisign signature file, legacy or pre-hashed) over
/// `data` with `key`, including the signature of the trusted comment; throws UpdaterError.
void verify_minisign(const std::string& data, const std::string& signature, const MinisignKey& key);

/// True when semantic version `offered` is greater than `current`; throws UpdaterError when
/// either is not a semantic version.
bool is_newer_version(const std::string& offered, const std::string& current);

/// Registers the updater extension on `app` (main thread, while it is built): the start-up task
/// builds its updater from these settings later. Throws UpdaterError when the settings name no
/// absolute feed address or no public key, or when an updater is registered already.
void register_updater(App& app, UpdaterSettings settings);

/// The settings of the updater registered on `app`; throws UpdaterError when none is.
UpdaterSettings registered_updater(App& app);

/// An updater built from its settings.
class Updater {
 public:
  /// Checks the settings (an HTTPS endpoint, a readable public key, a semantic current version);
  /// throws UpdaterError.
  explicit Updater(UpdaterSettings settings);

  /// Requests the release description: nothing on "204 No Content" or when the offered version
  /// is not newer; throws UpdaterError when it cannot be reached, fails, or is malformed.
  std::optional<Update> check() const;

  /// Downloads the package, verifies its signature and replaces the installed program with it
  /// in one rename; the old program stays in place on any failure. Throws UpdaterError.
  void download_and_install(const Update& update) const;

  /// Starts the installed program in place of this process, with this process's arguments.
  /// Returns only when that fails (throws UpdaterError).
  [[noreturn]] void restart() const;

 private:
  UpdaterSettings settings_;
  MinisignKey key_;
};

}  // namespace tavrin::shell
