/*
 * Checks the C entry point that answers a JSON request with a string the caller must release, and
 * reply_from_task, which runs a callable on the request text and serialises its result. Replies
 * are read through take, which copies the text before freeing it. The cases cover bad UTF-8 in
 * both directions, a throwing task and two calls in flight.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TavrinCloudKit/bridge_call.h"
#include "TavrinCloudKit/cloudkit_request.h"
#include "TavrinCloudKit/tavrin_cloudkit.h"

namespace tck = tavrin::bridge;

namespace {

// Takes a reply of the module and releases it the one allowed way.
std::string take(char* reply) {
  // An EXPECT, since ASSERT needs a void function; a null reply is recorded and then read as empty
  // text, because std::string must not be built from null.
  EXPECT_NE(reply, nullptr);
  std::string text = reply == nullptr ? "" : reply;
  tavrin_cloudkit_free(reply);
  return text;
}

TEST(BridgeCallTest, InvalidUtf8IsReplacedBeforeTheWorkSeesIt) {
  // Unrepaired, the byte would fail the JSON reader; repaired, the request reads and fails its checks.
  EXPECT_EQ(take(tavrin_cloudkit_request("{\"operation\":\"x\xFF\"}")),
            R"({"ok":false,"error":{"code":"VALIDATION_FAILED","message":"Missing containerId"}})");
  const auto echo = [](const std::string& request) { return nlohmann::ordered_json{{"echo", request}}; };
  const auto reply = take(tck::reply_from_task("x\xEF\xBF\xBDy", echo, "fixed"));
  EXPECT_EQ(reply, "{\"echo\":\"x\xEF\xBF\xBDy\"}");
}

TEST(BridgeCallTest, RepliesThatCannotBeSerialisedBecomeTheFixedText) {
  // A lone FF byte is not valid UTF-8, so dumping this value throws and the caller's third
  // argument is the reply.
  const auto bad = [](const std::string&) { return nlohmann::ordered_json{{"text", std::string("\xFF")}}; };
  EXPECT_EQ(take(tck::reply_from_task("", bad, tck::kCloudKitEncodingFailedReply)),
            R"({"ok":false,"error":{"code":"UNKNOWN","message":"CloudKit response encoding failed"}})");
  // A throw inside the task gives an empty object, not the third argument.
  const auto throws = [](const std::string&) -> nlohmann::ordered_json { throw std::runtime_error("boom"); };
  EXPECT_EQ(take(tck::reply_from_task("", throws, "fixed")), "{}");
}

TEST(BridgeCallTest, CallsInFlightRunAtOnceAndAnswerIndependently) {
  // Each task waits until both have started: this only finishes if they run side by side.
  std::atomic<int> started{0};
  const auto work = [&started](const std::string& request) {
    ++started;
    // Bounded, so that serialised calls fail with together false instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (started < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return nlohmann::ordered_json{{"request", request}, {"together", started.load() == 2}};
  };
  std::string first;
  std::thread other([&] { first = take(tck::reply_from_task("one", work, "fixed")); });
  const auto second = take(tck::reply_from_task("two", work, "fixed"));
  // The other thread writes first, so it may be read only after the join.
  other.join();
  EXPECT_EQ(first, R"({"request":"one","together":true})");
  EXPECT_EQ(second, R"({"request":"two","together":true})");
}

TEST(BridgeCallTest, ExportedRequestAnswersAnEnvelopeAndFreeAcceptsNull) {
  EXPECT_EQ(take(tavrin_cloudkit_request("[]")),
            R"({"ok":false,"error":{"code":"VALIDATION_FAILED","message":"Invalid request"}})");
  tavrin_cloudkit_free(nullptr);
}

}  // namespace
