#pragma once
// Features that the running system has only from version 15 on.

#include <string_view>

namespace tavrin::la_bridge {

/// Fails with `bridgeFailed` "<feature> requires macOS 15.0" when the running system is older
/// than 15.
void require_system_15(std::string_view feature);

}  // namespace tavrin::la_bridge
