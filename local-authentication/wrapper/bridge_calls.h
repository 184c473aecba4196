#pragma once
// Internal helpers of the wrapper: how bridge statuses, strings and handles become C++ values.

#include <cstdint>
#include <string>
#include <string_view>

#include "local-authentication/wrapper/LAError.h"

namespace tavrin::local_authentication::detail {

/// The text of a C string the bridge allocated (invalid UTF-8 replaced), freed at once; NULL is "".
std::string take_owned_c_string(char* text);

/// The `LAError` for a non-zero bridge status and its owned error text (which this frees).
LAError from_status(std::int32_t status, char* error_text);

/// Calls a bridge constructor and returns its handle; a failure or a NULL handle raises `LAError`.
using BridgeConstructor = std::int32_t (*)(void** out, char** error);
void* bridge_ptr(BridgeConstructor constructor);

/// The preflight's outputs as a boolean; a platform code other than 0 raises the `LAError` for it
/// with the platform's message (which this frees).
bool framework_bool_result(std::uint8_t can_evaluate, std::int32_t framework_code, char* framework_message);

/// A NUL-terminated copy of `text` for the bridge; an interior NUL raises `InvalidArgument`.
std::string cstring(std::string_view text);

}  // namespace tavrin::local_authentication::detail
