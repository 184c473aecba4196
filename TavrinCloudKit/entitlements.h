#pragma once
// The signing check made before every CloudKit request.

#include <string>

namespace tavrin::bridge {

/// Returns when the running program is signed with CloudKit entitlements that list the
/// container; otherwise throws a "MODULE_UNAVAILABLE" bridge error saying which step failed.
void check_cloudkit_entitlements(const std::string& container_id);

}  // namespace tavrin::bridge
