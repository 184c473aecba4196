#pragma once
// The provider-key vault: one Keychain item holding the personal AI connections as opaque text.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "keychain/keychain.h"

namespace tavrin::personal_ai {

/// Most bytes the vault item may hold.
inline constexpr std::size_t kMaxVaultBytes = 65'536;

/// The vault's item for an application identifier: service "<identifier>.personal-ai.device-v1",
/// account "connections", never synchronised.
keychain::GenericPassword vault_item(std::string_view app_identifier);

/// The body of `personal_ai_vault`. "get" answers the stored text or null; "set" stores `value`,
/// replacing any old item; "remove" deletes the item. Throws std::runtime_error with the command's
/// error text; a failed "set" leaves the old item as it was.
nlohmann::json personal_ai_vault(std::string_view window, std::string_view app_identifier,
                                 const std::string& operation, const std::optional<std::string>& value,
                                 keychain::Keychain& keychain);

}  // namespace tavrin::personal_ai
