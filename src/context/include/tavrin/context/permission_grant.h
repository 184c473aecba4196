#pragma once
// The compiled permission grant for extension commands called from pages.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrin::context {

/// Prefix of extension command keys: "plugin:" + manifest (without "core:") + "|" + command.
inline constexpr std::string_view kExtensionCommandPrefix = "plugin:";

/// The outcome of checking one command call.
enum class GrantDecision {
  Allowed,      ///< an extension command the grant allows here
  Application,  ///< an application command: passed on to the dispatcher's own window rules
  Refused,      ///< refused; the page gets refusalMessage() (or nothing runs at all)
};

/// The grant resolved at build time: 98 extension commands, each for the window "main" only,
/// from the application's own pages only, without any path scope. It denies nothing explicitly.
class PermissionGrant {
 public:
  /// The compiled grant.
  PermissionGrant();

  /// Checks a call by name from a window label; `fromAppPage` is whether the calling page is one
  /// of the application's own pages (see isAppPage). A call from any other page is refused.
  GrantDecision check(std::string_view command, std::string_view windowLabel, bool fromAppPage) const;
  /// Whether the grant has an entry for this extension command key (for any window).
  bool lists(std::string_view commandKey) const;
  /// Every allowed extension command key, sorted.
  std::span<const std::string_view> commands() const;
  /// The window-label pattern every grant entry carries: "main".
  std::string_view windowPattern() const { return "main"; }

  /// The error text of a refused extension call: "Command <name> not allowed by ACL".
  static std::string refusalMessage(std::string_view command);
};

}  // namespace tavrin::context
