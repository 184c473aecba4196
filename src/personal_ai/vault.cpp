#include "personal_ai/vault.h"

#include <stdexcept>


namespace tavrin::personal_ai {
namespace {

[[noreturn]] void fail(const char* text) { throw std::runtime_error(text); }

}  // namespace

keychain::GenericPassword vault_item(std::string_view app_identifier) {
  return {std::string(app_identifier) + ".personal-ai.device-v1", "connections", false};
}

nlohmann::json personal_ai_vault(std::string_view window, std::string_view app_identifier,
                                 const std::string& operation, const std::optional<std::string>& value,
                                 keychain::Keychain& keychain) {
  using keychain::Status;
  if (window != "main") fail("Unsupported window");
  const auto item = vault_item(app_identifier);

  if (operation == "get") {
    std::string data;
    const Status status = keychain.copy(item, data);
    if (status == Status::item_not_found) return nullptr;
    if (status != Status::success) fail("Secure storage unavailable");
    if (!keychain::is_valid_utf8(data)) fail("Invalid secure data");
    return data;
  }
  if (operation == "set") {
    if (!value) fail("Missing secure value");
    if (value->size() > kMaxVaultBytes) fail("Secure value too large");
    if (keychain::store(keychain, item, *value) != Status::success) fail("Secure storage unavailable");
    return nullptr;
  }
  if (operation == "remove") {
    const Status status = keychain.remove(item);
    if (status != Status::success && status != Status::item_not_found) fail("Secure storage unavailable");
    return nullptr;
  }
  fail("Unsupported secure operation");
}

}  // namespace tavrin::personal_ai
