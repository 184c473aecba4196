#pragma once
// The native account sign-in of the bridge module. This build has no system Apple ID sheet: the
// application signs in through the browser, so every request answers the bridge's own failure.

#include <string>

namespace tavrin::bridge {

/// The bridge's own error domain for account sign-in failures.
inline constexpr const char* kAccountErrorDomain = "TavrinAccount";
/// No window to present the sign-in over.
inline constexpr int kAccountNoWindow = 1;
/// The authorisation gave no usable identity token.
inline constexpr int kAccountNoCredential = 2;
/// This build has no native sign-in; the browser authorization is the way in.
inline constexpr int kAccountNativeSignInUnavailable = 3;

/// Answers the JSON reply for one sign-in request bound to `nonce`.
std::string account_authenticate(const std::string& nonce);

}  // namespace tavrin::bridge
