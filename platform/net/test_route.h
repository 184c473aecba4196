#pragma once
// Where test builds send outgoing HTTPS requests instead of the internet. Product builds have no
// route at all; test builds have one only while the environment switches it on.

#include <optional>
#include <string>

namespace tavrin::net {

/// seam (test builds only, off unless TAVRIN_TEST_CONNECT_TO is set): a libcurl connect-to entry
/// ("host:port:127.0.0.1:port", or "::127.0.0.1:port" for every host) and the CA file
/// (TAVRIN_TEST_CA_FILE) that trusts the loopback fake's certificate.
struct TestRoute {
  std::string connect_to;
  std::string ca_file;
};

/// The route switched on for this process, or nothing (always nothing in product builds).
std::optional<TestRoute> test_route();

/// True when test fakes on loopback may be reached by fetches that otherwise refuse loopback
/// addresses (TAVRIN_TEST_ALLOW_LOOPBACK=1; always false in product builds).
bool loopback_allowed_for_tests();

}  // namespace tavrin::net
