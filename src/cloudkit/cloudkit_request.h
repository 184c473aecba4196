#pragma once
// The `cloudkit_request` command: the shell's front of the CloudKit bridge.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

#include "native_bridge/string_function.h"

namespace tavrin::cloudkit_command {

/// Largest request, as compact JSON text: room for one 25 MiB asset in Base64 with its record.
inline constexpr std::size_t kMaxRequestBytes = 37'748'736;

/// The bridge module's CloudKit function with its free function and no-reply text.
native_bridge::StringFunction cloudkit_bridge();

/// Body of `cloudkit_request`: refuses every window but `main` ("CloudKit is restricted to the
/// main app window") and requests over 36 MiB ("CloudKit request is too large"), then answers the
/// bridge's reply envelope unchanged. A CloudKit failure is a resolved envelope with `ok` false;
/// only shell-side failures throw. Blocks until the bridge answers: run it on the blocking pool.
nlohmann::json cloudkit_request(const std::string& window_label, const nlohmann::json& request,
                                const native_bridge::StringFunction& bridge = cloudkit_bridge());

}  // namespace tavrin::cloudkit_command
