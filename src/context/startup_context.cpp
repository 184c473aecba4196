/*
 * Gathers configuration, package information, permission grant and asset table into one object,
 * which answers asset requests from its own table and policy.
 */
#include "tavrin/context/startup_context.h"

namespace tavrin::context {

StartupContext::StartupContext(Configuration config, PackageInfo package, PermissionGrant grant, AssetTable assets)
    : config_(std::move(config)), package_(std::move(package)), grant_(grant), assets_(std::move(assets)) {}

// Without the namespace qualifier the name would find this member, which would call itself.
const DefaultIcon& StartupContext::defaultIcon() const { return context::defaultIcon(); }

AssetResponse StartupContext::requestAsset(std::string_view url) const {
  return context::requestAsset(assets_, config_.security.productionPolicy, url);
}

StartupContext buildContext(AssetTable assets) {
  Configuration config = makeConfiguration();
  // Must read config before the next statement moves it away.
  PackageInfo package = makePackageInfo(config);
  return StartupContext(std::move(config), std::move(package), PermissionGrant(), std::move(assets));
}

}  // namespace tavrin::context
