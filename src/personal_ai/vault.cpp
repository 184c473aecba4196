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
    const auto data = keychain::read_text(keychain, item);
    if (!data) return nullptr;
    return *data;
  }
  if (operation == "set") {
    if (!value) fail("Missing secure value");
    if (value->size() > kMaxVaultBytes) fail("Secure value too large");
    if (keychain::store(keychain, item, *value) != Status::success) fail("Secure storage unavailable");
    return nullptr;
  }
  if (operation == "remove") {
    keychain::remove_if_present(keychain, item);
    return nullptr;
  }
  fail("Unsupported secure operation");
}

}  // namespace tavrin::personal_ai
