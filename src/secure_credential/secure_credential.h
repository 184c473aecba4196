#pragma once
// The shell command that keeps the web application's credentials in the Keychain stand-in, so
// they persist across launches without ever touching the page's storage or a plain file.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "keychain/keychain.h"

namespace tavrin::secure_credential {

/// The Keychain service of the credentials; each credential key is an account of it.
inline constexpr std::string_view kCredentialService = "com.holbek.tavrin.credentials";

/// The body of `secure_credential`: `action` "get", "set" (with `value`) or "delete" on the
/// credential `key`. Answers {"value": text or null} for "get" and null otherwise; throws
/// std::runtime_error with a short sentence on refusal or failure, leaving the credential as it was.
nlohmann::json secure_credential(std::string_view window, const std::string& action, const std::string& key,
                                 const std::optional<std::string>& value, keychain::Keychain& keychain,
                                 std::string_view service = kCredentialService);

}  // namespace tavrin::secure_credential
