#pragma once
// The stream task of a personal AI request: one HTTPS exchange whose status and body pieces are
// passed through to the caller's channel untouched.

#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include "personal_ai/event.h"

namespace tavrin::personal_ai {

/// What the stream task sends: an already checked destination and header set.
struct StreamRequest {
  std::string url;
  std::string method;
  std::map<std::string, std::string> headers;
  std::optional<std::string> body;
};

/// Most body bytes a response may have; a longer one fails before the excess piece is sent.
inline constexpr std::uint64_t kMaxResponseBytes = 8'000'000;

/// Sends `request` with a fresh client (no redirects, 120 s in total) and streams a status message,
/// bytes messages and a done message. Answers true only when the done message was sent; a 3xx
/// status, an over-long body, an I/O or time-out error, a lost channel or a stop on `stop` answer
/// false with nothing further sent. Sends nothing about the failure itself.
bool run_stream(const StreamRequest& request, std::stop_token stop, const ChannelSender& send);

#if TAVRIN_TEST_BUILD
/// seam (test builds only, off until a test sets it): sends every request to a loopback fake
/// through libcurl's connect-to list and trusts the fake's test CA.
struct TestRoute {
  std::string connect_to;  // "::127.0.0.1:<port>"
  std::string ca_file;
  std::optional<long> time_limit_ms = std::nullopt;  // a shorter total limit, so tests need not wait 120 s
};
/// Switches the test route on (a value) or off (nothing) for requests started afterwards.
void set_test_route(std::optional<TestRoute> route);
#endif

}  // namespace tavrin::personal_ai
