#pragma once
// The provider-key vault: one Keychain item holding the personal AI connections as opaque text.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/keychain/keychain.h"

namespace tavrin::personal_ai {

/// Most bytes the vault item may hold.
inline constexpr std::size_t kMaxVaultBytes = 65'536;

/// The vault's item for an application identifier: service "<identifier>.personal-ai.device-v1",
/// account "connections", never synchronised.
keychain::GenericPassword vault_item(std::string_view app_identifier);

/// The body of `personal_ai_vault` (args: operation, value). "get" answers the stored text or null;
/// "set" stores `value`, replacing any old item; "remove" deletes the item. Throws
/// std::runtime_error with the command's error text; a failed "set" leaves the old item as it was.
nlohmann::json personal_ai_vault(std::string_view window, std::string_view app_identifier,
                                 const nlohmann::json& args, keychain::Keychain& keychain);

}  // namespace tavrin::personal_ai
