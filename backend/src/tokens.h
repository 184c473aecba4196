#pragma once
// Random identifiers and secrets, and the one-way form in which secrets are stored.

#include <cstdint>
#include <string>

namespace tavrin::backend {

/// A fresh secret: 32 random bytes as lower-case hex.
std::string newSecret();
/// A fresh UUID version 4 text.
std::string newUuid();
/// A fresh library code: eight decimal digits, the first 1-9.
std::string newLibraryCode();
/// A fresh request id for the x-request-id header.
std::string newRequestId();
/// SHA-256 of `text` as lower-case hex; sessions are looked up by this, never stored in clear.
std::string sha256Hex(const std::string& text);

/// Milliseconds since the Unix epoch.
std::int64_t nowMillis();
/// `millis` as an ISO-8601 UTC text with milliseconds ("2026-12-16T07:00:00.000Z").
std::string isoTime(std::int64_t millis);

}  // namespace tavrin::backend
