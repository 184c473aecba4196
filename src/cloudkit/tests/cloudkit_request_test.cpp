/*
 * Exercises the command body that guards the CloudKit bridge. One test swaps in a bridge that
 * counts its calls and returns null, which shows whether a request was refused before or after
 * reaching it. The other uses the default bridge with a temporary directory and compares whole
 * reply envelopes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "cloudkit/cloudkit_request.h"

namespace cc = tavrin::cloudkit_command;
using Json = nlohmann::json;

namespace {

// Shared by the whole file, so a test must zero it before each case it measures.
int bridge_calls = 0;
char* counting_null_bridge(const char*) {
  ++bridge_calls;
  return nullptr;
}
void no_release(char*) {}
const tavrin::native_bridge::StringFunction kSilent{counting_null_bridge, no_release, "CloudKit bridge returned no response"};

// Returns the thrown message, or an empty string when the call succeeds, so an unexpected success
// fails the comparison.
std::string failure_of(const std::string& window, const Json& request, const tavrin::native_bridge::StringFunction& bridge) {
  try {
    cc::cloudkit_request(window, request, bridge);
    return "";
  } catch (const std::exception& error) {
    return error.what();
  }
}

// A request whose compact JSON text is exactly `bytes` long.
Json request_of_size(std::size_t bytes) { return Json{{"s", std::string(bytes - 8, 'x')}}; }

TEST(CloudKitRequestCommandTest, ShellChecksComeBeforeTheBridge) {
  // The wrapper {"s":""} takes 8 bytes, so 100 asks for 92 letters; the limit cases below depend
  // on this arithmetic.
  ASSERT_EQ(request_of_size(100).dump().size(), 100u);
  struct Case {
    const char* window;
    Json request;
    const char* failure;
    int bridge_calls;
  };
  const Case cases[] = {
      {"popup-1", Json{{"operation", "accountStatus"}}, "CloudKit is restricted to the main app window", 0},
      {"", Json::object(), "CloudKit is restricted to the main app window", 0},
      {"main", request_of_size(cc::kMaxRequestBytes + 1), "CloudKit request is too large", 0},
      {"main", request_of_size(cc::kMaxRequestBytes), "CloudKit bridge returned no response", 1},
  };
  for (const auto& c : cases) {
    bridge_calls = 0;
    EXPECT_EQ(failure_of(c.window, c.request, kSilent), c.failure) << c.window;
    EXPECT_EQ(bridge_calls, c.bridge_calls) << c.window;
  }
}

TEST(CloudKitRequestCommandTest, TheBridgeEnvelopeIsTheResultEvenWhenItFailed) {
  char dir[] = "/tmp/tavrin-command-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("TAVRIN_CLOUDKIT_DIR", dir, 1);
  // Leaving out the third argument selects cloudkit_bridge(), so this call goes past the stub used
  // above.
  EXPECT_EQ(cc::cloudkit_request("main", Json{{"operation", "accountStatus"}, {"containerId", "iCloud.com.holbek.tavrin"}}),
            (Json{{"ok", true}, {"value", "available"}}));
  EXPECT_EQ(cc::cloudkit_request("main", Json{{"containerId", "iCloud.com.holbek.tavrin"}}),
            Json::parse(R"({"ok":false,"error":{"code":"VALIDATION_FAILED","message":"Missing operation"}})"));
  unsetenv("TAVRIN_CLOUDKIT_DIR");
  std::filesystem::remove_all(dir);
}

}  // namespace
