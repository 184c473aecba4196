#pragma once
// The shell's compiled-in configuration and package information.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrin::context {

/// A semantic version: major.minor.patch with optional pre-release and build metadata.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string preRelease;  ///< empty when there is none
  std::string build;       ///< empty when there is none

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

/// Parses "1.2.3", "1.2.3-rc.1+abc"; throws std::invalid_argument with the reason otherwise.
SemanticVersion parseSemanticVersion(const std::string& text);

/// An absolute URL split into the parts the shell needs.
struct ParsedUrl {
  std::string scheme;  ///< lower case
  std::string host;    ///< lower case
  std::optional<std::uint16_t> port;
  std::string path;  ///< at least "/" for hierarchical URLs
};

/// Parses an absolute "scheme://host[:port][/path]" URL; throws std::invalid_argument otherwise.
ParsedUrl parseAbsoluteUrl(const std::string& text);

/// The one window entry of the configuration. The shell never opens it by itself (`create` is false);
/// the main window is built in code with the same label, page and sizes.
struct WindowEntry {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "Tavrin";
  double width = 1180;
  double height = 780;
  double minWidth = 720;
  double minHeight = 560;
  bool create = false;
  // The shell's defaults for the settings the configuration leaves alone.
  bool resizable = true;
  bool closable = true;
  bool minimizable = true;
  bool maximizable = true;
  bool decorated = true;
  bool visible = true;
  bool focus = true;
  bool shadow = true;
  bool fullscreen = false;
  bool maximized = false;
  bool center = false;
  bool dragDropEnabled = true;
};

/// Identity of the application.
struct Identity {
  std::string productName;  ///< "Tavrin"
  std::string version;      ///< "1.1.1"
  std::string identifier;   ///< "com.holbek.tavrin"
};

/// Settings of the build and of development runs; a release run never contacts the development address.
struct BuildSettings {
  std::string developmentAddress;  ///< "http://localhost:8081/"
  ParsedUrl developmentUrl;        ///< the development address, parsed
  std::string webBuildDirectory;   ///< the directory whose files became the asset table
};

/// Security settings: policies and what the shell injects into pages.
struct SecuritySettings {
  std::string productionPolicy;   ///< the content security policy of release builds
  std::string developmentPolicy;  ///< the policy of development builds (443 characters)
  bool modifyScriptSrc = true;    ///< hashes and nonces are added to script-src per HTML response
  bool modifyStyleSrc = true;     ///< hashes and nonces are added to style-src per HTML response
  bool freezePrototype = false;   ///< the prototype-freezing script is not injected
  bool isolationFrame = false;    ///< pages talk to the shell directly
  // No extra response headers: the asset scheme adds none beyond its own.
};

/// Settings of the updater extension.
struct UpdaterSettings {
  std::vector<std::string> endpoints;  ///< exactly one HTTPS address; there is no fallback feed
  std::string pubkey;                  ///< Base64 of a minisign public key file, 152 characters
  std::string windowsInstallMode;      ///< "passive"

  /// The extension's JSON member: {"endpoints": [...], "pubkey": ..., "windows": {"installMode": ...}}.
  nlohmann::ordered_json toJson() const;
};

/// The whole configuration record, read-only after start-up.
struct Configuration {
  Identity identity;
  BuildSettings build;
  std::vector<WindowEntry> windows;  ///< one entry, never created automatically
  SecuritySettings security;
  std::vector<std::string> iconFiles;  ///< bundle icon files, in order
  UpdaterSettings updater;

  /// The settings of one extension by name ("updater"), or null when there are none.
  nlohmann::ordered_json extensionSettings(const std::string& name) const;
};

/// Package information, a separate record beside the configuration.
struct PackageInfo {
  std::string name;         ///< "Tavrin"
  SemanticVersion version;  ///< 1.1.1
  std::string authors;      ///< empty text, not absent
  std::string description;  ///< "Tavrin desktop shell"
  std::string packageName;  ///< "tavrin"
};

/// Builds the compiled-in configuration; throws when the version or the development address does not parse.
Configuration makeConfiguration();

/// Builds the package information for a configuration (its version parsed as a semantic version).
PackageInfo makePackageInfo(const Configuration& config);

}  // namespace tavrin::context
