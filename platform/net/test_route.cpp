/*
 * Reads the test switches from the environment on each call; builds without TAVRIN_TEST_BUILD
 * compile the reading out.
 */
#include "net/test_route.h"

#include <cstdlib>
#include <string_view>

namespace tavrin::net {

std::optional<TestRoute> test_route() {
#if TAVRIN_TEST_BUILD
  const char* connect_to = std::getenv("TAVRIN_TEST_CONNECT_TO");
  // An empty variable counts as unset; a missing CA file becomes an empty path.
  if (connect_to && *connect_to) {
    const char* ca_file = std::getenv("TAVRIN_TEST_CA_FILE");
    return TestRoute{connect_to, ca_file ? ca_file : ""};
  }
#endif
  return std::nullopt;
}

bool loopback_allowed_for_tests() {
#if TAVRIN_TEST_BUILD
  const char* allowed = std::getenv("TAVRIN_TEST_ALLOW_LOOPBACK");
  return allowed && std::string_view(allowed) == "1";
#else
  return false;
#endif
}

}  // namespace tavrin::net
