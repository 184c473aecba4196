#include "cloudkit/cloudkit_request.h"

#include "TavrinCloudKit/tavrin_cloudkit.h"

namespace tavrin::cloudkit_command {

native_bridge::StringFunction cloudkit_bridge() {
  return {tavrin_cloudkit_request, tavrin_cloudkit_free, "CloudKit bridge returned no response"};
}

nlohmann::json cloudkit_request(const std::string& window_label, const nlohmann::json& request,
                                const native_bridge::StringFunction& bridge) {
  if (window_label != "main") throw native_bridge::BridgeCallError("CloudKit is restricted to the main app window");
  // The text measured is the text sent: serialising twice would give the same bytes.
  const std::string text = request.dump();
  if (text.size() > kMaxRequestBytes) throw native_bridge::BridgeCallError("CloudKit request is too large");
  return native_bridge::call_string_function(bridge, text);
}

}  // namespace tavrin::cloudkit_command
