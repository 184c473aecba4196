#pragma once
// Internal to the Touch ID commands: how an error of local authentication reads in their answers.

#include <string>

#include "local-authentication/wrapper/LAError.h"

namespace tavrin::biometric {

/// Whether the error ends a prompt without an answer: the user, the system or the app cancelled it,
/// or the user chose the password instead.
bool is_cancel(local_authentication::LAError::Variant variant);

/// The reason the commands report for an error other than a cancel; "not-available" for any
/// error they do not name.
std::string reason_for(local_authentication::LAError::Variant variant);

}  // namespace tavrin::biometric
