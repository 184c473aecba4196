/*
 * Raises a bridge failure naming the feature when the platform service reports a system major
 * version below 15, and otherwise returns.
 */
#include "local-authentication/bridge/version_gate.h"

#include <string>

#include "local-authentication/bridge/bridge_error.h"
#include "platform/localauth/service.h"

namespace tavrin::la_bridge {

void require_system_15(std::string_view feature) {
  // Only the major number is compared, so 14 fails and 15 passes.
  if (platform::localauth::Service::shared().system_major() < 15)
    fail(LABridgeError::bridgeFailed, std::string(feature) + " requires macOS 15.0");
}

}  // namespace tavrin::la_bridge
