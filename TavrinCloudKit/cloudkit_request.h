#pragma once
// One CloudKit request: checks, the entitlement check, and one of the seven operations.

#include <nlohmann/json.hpp>

#include <string>

namespace tavrin::bridge {

/// The fixed reply used when a reply envelope cannot be serialised.
inline constexpr const char* kCloudKitEncodingFailedReply =
    R"({"ok":false,"error":{"code":"UNKNOWN","message":"CloudKit response encoding failed"}})";

/// Performs the request text and answers the reply envelope: {"ok": true, "value": ...} or
/// {"ok": false, "error": {...}}. Never throws; every failure is inside the envelope.
nlohmann::ordered_json perform_cloudkit_request(const std::string& request_text);

}  // namespace tavrin::bridge
