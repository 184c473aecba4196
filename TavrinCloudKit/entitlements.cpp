/*
 * Decides whether the running program's own signature permits CloudKit for one container. It goes
 * from the running code to its static code and on to the signing information, and throws at the
 * first step that yields nothing. Nothing is cached, so each call inspects the signature anew.
 */
#include "TavrinCloudKit/entitlements.h"

#include <algorithm>

#include "TavrinCloudKit/bridge_error.h"
#include "codesign/code_signing.h"

namespace tavrin::bridge {
namespace {

// True when `entitlements[key]` is a list of strings that includes `wanted`.
bool lists(const nlohmann::json& entitlements, const char* key, const std::string& wanted) {
  const auto list = entitlements.find(key);
  if (list == entitlements.end() || !list->is_array()) return false;
  // One item of another type voids the whole list: ["a", 1] does not list "a".
  if (!std::all_of(list->begin(), list->end(), [](const auto& item) { return item.is_string(); })) return false;
  return std::any_of(list->begin(), list->end(), [&](const auto& item) { return item == wanted; });
}

}  // namespace

void check_cloudkit_entitlements(const std::string& container_id) {
  namespace cs = tavrin::platform::codesign;
  const auto code = cs::copy_self();
  if (!code) throw BridgeError("MODULE_UNAVAILABLE", "CloudKit requires a signed macOS app");
  const auto static_code = code->static_code();
  if (!static_code) throw BridgeError("MODULE_UNAVAILABLE", "Cannot inspect CloudKit signing entitlements");
  const auto info = static_code->signing_information();
  // The order matters: each test guards the dereference in the next. Both lists must match, the
  // container's and the service's.
  const bool entitled = info && info->entitlements && info->entitlements->is_object() &&
                        lists(*info->entitlements, "com.apple.developer.icloud-container-identifiers", container_id) &&
                        lists(*info->entitlements, "com.apple.developer.icloud-services", "CloudKit");
  if (!entitled) {
    throw BridgeError("MODULE_UNAVAILABLE", "This macOS build is missing CloudKit signing entitlements for " + container_id);
  }
}

}  // namespace tavrin::bridge
