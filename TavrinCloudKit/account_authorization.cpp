#include "TavrinCloudKit/account_authorization.h"

#include <nlohmann/json.hpp>

namespace tavrin::bridge {

std::string account_authenticate(const std::string&) {
  // The nonce would bind the platform's identity token; with no platform sheet there is none to bind.
  const nlohmann::ordered_json reply = {
      {"ok", false}, {"errorDomain", kAccountErrorDomain}, {"errorCode", kAccountNativeSignInUnavailable}};
  return reply.dump();
}

}  // namespace tavrin::bridge
