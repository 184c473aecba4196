#pragma once
// The start-up context: everything the shell needs to build the application.

#include <string_view>

#include "tavrin/context/asset_request.h"
#include "tavrin/context/asset_table.h"
#include "tavrin/context/configuration.h"
#include "tavrin/context/default_icon.h"
#include "tavrin/context/permission_grant.h"

namespace tavrin::context {

/// Built once per process on the context thread; read-only and shared by every thread afterwards.
class StartupContext {
 public:
  StartupContext(Configuration config, PackageInfo package, PermissionGrant grant, AssetTable assets);

  const Configuration& config() const { return config_; }
  const PackageInfo& packageInfo() const { return package_; }
  const DefaultIcon& defaultIcon() const;
  const PermissionGrant& grant() const { return grant_; }
  const AssetTable& assets() const { return assets_; }

  /// Answers an asset request of an app page with the production policy (see requestAsset).
  AssetResponse requestAsset(std::string_view url) const;

 private:
  Configuration config_;
  PackageInfo package_;
  PermissionGrant grant_;
  AssetTable assets_;
};

/// Builds the start-up context from the asset table; takes no other input. Throws when the
/// compiled configuration does not parse (the caller treats that as a failed context thread).
StartupContext buildContext(AssetTable assets);

}  // namespace tavrin::context
