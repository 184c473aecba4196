#pragma once
// How every failure of a request becomes the error object of the reply envelope.

#include <nlohmann/json.hpp>

#include <exception>
#include <string>

namespace tavrin::bridge {

/// The web code for a CloudKit platform error code ("UNKNOWN" for codes without a meaning here).
std::string code_for_platform_error(int platform_code);

/// The error object {code, message[, retryAfterSeconds]} for a failure: a bridge error keeps
/// its code and message; a CloudKit error is mapped by its platform code, and a partial failure
/// by its first item that is not a collateral "batch request failed"; anything else is
/// "UNKNOWN" with the failure's description.
nlohmann::ordered_json error_payload(const std::exception_ptr& failure);

}  // namespace tavrin::bridge
