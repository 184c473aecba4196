#pragma once
// The profile's bookmark secret: 32 random bytes made on first use and kept in the Keychain.

#include <filesystem>
#include <string>

#include "keychain/keychain.h"

namespace tavrin::platform::bookmark {

/// The Keychain item of the secret of the profile whose data folder is `data_folder`.
keychain::GenericPassword secret_item(const std::filesystem::path& data_folder);

/// The profile's secret, made and stored when it has none yet. Throws BookmarkError "Secure
/// storage unavailable" when the Keychain fails.
std::string profile_secret(keychain::Keychain& keychain, const std::filesystem::path& data_folder);

/// The secret of the running program's profile in the system Keychain; the data folder comes from
/// the environment as the shell takes it ($TAVRIN_DATA_DIR, else the XDG data folder).
std::string running_profile_secret();

}  // namespace tavrin::platform::bookmark
