#include "secure_credential/secure_credential.h"

#include <stdexcept>

namespace tavrin::secure_credential {
namespace {

[[noreturn]] void fail(const char* text) { throw std::runtime_error(text); }

}  // namespace

nlohmann::json secure_credential(std::string_view window, const std::string& action, const std::string& key,
                                 const std::optional<std::string>& value, keychain::Keychain& keychain,
                                 std::string_view service) {
  using keychain::Status;
  if (window != "main") fail("Unsupported window");
  if (action != "get" && action != "set" && action != "delete") fail("Unsupported credential action");
  if (key.empty()) fail("Invalid credential key");
  const keychain::GenericPassword item{std::string(service), key, false};

  if (action == "get") {
    const auto data = keychain::read_text(keychain, item);
    if (!data) return {{"value", nullptr}};
    return {{"value", *data}};
  }
  if (action == "set") {
    if (!value) fail("Missing credential value");
    if (keychain::store(keychain, item, *value) != Status::success) fail("Secure storage unavailable");
    return nullptr;
  }
  keychain::remove_if_present(keychain, item);
  return nullptr;
}

}  // namespace tavrin::secure_credential
