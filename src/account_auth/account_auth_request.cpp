/*
 * Screens a sign-in request before any native code runs: window label and nonce are tested first,
 * and only a request that passes both is sent through the given bridge record.
 */
#include "account_auth/account_auth_request.h"

#include <algorithm>

#include "TavrinCloudKit/tavrin_cloudkit.h"

namespace tavrin::account_auth {
namespace {

constexpr std::size_t kNonceBytes = 64;

bool hex_nonce(const std::string& nonce) {
  // Plain ASCII ranges keep the locale out of it, and the bytes of a UTF-8 letter fall outside all
  // three.
  return nonce.size() == kNonceBytes && std::all_of(nonce.begin(), nonce.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

}  // namespace

native_bridge::StringFunction account_auth_bridge() {
  return {tavrin_account_authenticate, tavrin_cloudkit_free, "Account authentication failed"};
}

nlohmann::json account_auth_request(const std::string& window_label, const std::string& nonce,
                                    const native_bridge::StringFunction& bridge) {
  if (window_label != "main" || !hex_nonce(nonce))
    throw native_bridge::BridgeCallError("Invalid account authentication request");
  return native_bridge::call_string_function(bridge, nonce);
}

}  // namespace tavrin::account_auth
