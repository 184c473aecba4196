#pragma once
// The `account_auth_request` command: the shell's front of the native account sign-in.

#include <nlohmann/json.hpp>

#include <string>

#include "native_bridge/string_function.h"

namespace tavrin::account_auth {

/// The bridge module's sign-in function with its free function and no-reply text.
native_bridge::StringFunction account_auth_bridge();

/// Body of `account_auth_request`: refuses every window but `main` and a nonce that is not exactly
/// 64 hexadecimal characters ("Invalid account authentication request"), then hands the nonce itself
/// to the bridge and answers its reply unchanged ("Account authentication failed" when there is none).
/// Blocks until the bridge answers: run it on the blocking pool.
nlohmann::json account_auth_request(const std::string& window_label, const std::string& nonce,
                                    const native_bridge::StringFunction& bridge = account_auth_bridge());

}  // namespace tavrin::account_auth
