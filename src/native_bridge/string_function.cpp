#include "native_bridge/string_function.h"

#include <cstring>
#include <memory>

namespace tavrin::native_bridge {

nlohmann::json call_string_function(const StringFunction& function, const std::string& request_text) {
  if (const auto nul = request_text.find('\0'); nul != std::string::npos) {
    throw BridgeCallError("nul byte found in provided data at position: " + std::to_string(nul));
  }
  char* raw = function.call(request_text.c_str());
  if (raw == nullptr) throw BridgeCallError(function.null_reply_text);
  // Released on every way out, parse failures included, and only by the module's free function.
  const std::unique_ptr<char, void (*)(char*)> reply(raw, function.release);
  try {
    return nlohmann::json::parse(std::string_view(reply.get(), std::strlen(reply.get())));
  } catch (const nlohmann::json::exception& error) {
    throw BridgeCallError(error.what());
  }
}

}  // namespace tavrin::native_bridge
