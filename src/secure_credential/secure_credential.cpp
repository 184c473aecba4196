#include "src/secure_credential/secure_credential.h"

#include <stdexcept>

namespace tavrin::secure_credential {
namespace {

[[noreturn]] void fail(const char* text) { throw std::runtime_error(text); }

// The text under `key` of an object, or nullptr when it is absent or not a string.
const std::string* text_of(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto found = args.find(key);
  return found != args.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

nlohmann::json secure_credential(std::string_view window, const nlohmann::json& args, keychain::Keychain& keychain,
                                 std::string_view service) {
  using keychain::Status;
  if (window != "main") fail("Unsupported window");
  const std::string* action = text_of(args, "action");
  if (action == nullptr || (*action != "get" && *action != "set" && *action != "delete"))
    fail("Unsupported credential action");
  const std::string* key = text_of(args, "key");
  if (key == nullptr || key->empty()) fail("Invalid credential key");
  const keychain::GenericPassword item{std::string(service), *key, false};

  if (*action == "get") {
    std::string data;
    const Status status = keychain.copy(item, data);
    if (status == Status::item_not_found) return {{"value", nullptr}};
    if (status != Status::success) fail("Secure storage unavailable");
    if (!keychain::is_valid_utf8(data)) fail("Invalid secure data");
    return {{"value", data}};
  }
  if (*action == "set") {
    const std::string* value = text_of(args, "value");
    if (value == nullptr) fail("Missing credential value");
    if (keychain::store(keychain, item, *value) != Status::success) fail("Secure storage unavailable");
    return nullptr;
  }
  const Status status = keychain.remove(item);
  if (status != Status::success && status != Status::item_not_found) fail("Secure storage unavailable");
  return nullptr;
}

}  // namespace tavrin::secure_credential
