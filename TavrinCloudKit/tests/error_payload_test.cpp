/*
 * Checks the JSON object that error_payload builds from a captured exception: a code, a message
 * and sometimes a retry delay. The helpers wrap an error in an exception_ptr, pass it through and
 * hand back an ordered object, so where whole objects are compared the order of the keys counts as
 * well as their values. Together the tests cover the code table, the choice of one item from a
 * partial failure, and errors that did not come from CloudKit.
 */
#include <gtest/gtest.h>

#include "TavrinCloudKit/bridge_error.h"
#include "TavrinCloudKit/error_payload.h"
#include "cloudkit/cloudkit_error.h"

namespace ck = tavrin::platform::cloudkit;
namespace tck = tavrin::bridge;

namespace {

// The template keeps the concrete type: make_exception_ptr copies the error by its static type, so
// a reference to a base class would lose the derived part before error_payload saw it.
template <typename E>
nlohmann::ordered_json payload_of(const E& error) {
  return tck::error_payload(std::make_exception_ptr(error));
}

// With no description the item takes the default text of its code, so cases that do not look at an
// item's message can leave it out.
ck::ItemError item(const char* name, ck::ErrorCode code, const char* description = "") {
  return {name, std::make_exception_ptr(ck::CloudKitError(code, *description ? description : ck::default_description(code)))};
}

TEST(ErrorPayloadTest, PlatformCodesMapByTable) {
  const std::pair<int, const char*> table[] = {
      {1, "UNKNOWN"},  {3, "NETWORK_UNAVAILABLE"}, {4, "NETWORK_UNAVAILABLE"}, {5, "UNKNOWN"},
      {6, "RATE_LIMITED"}, {7, "RATE_LIMITED"}, {8, "PERMISSION_DENIED"}, {9, "NOT_AUTHENTICATED"},
      {10, "PERMISSION_DENIED"}, {11, "RECORD_NOT_FOUND"}, {12, "SERVER_REJECTED"}, {13, "UNKNOWN"},
      {14, "CONFLICT"}, {15, "SERVER_REJECTED"}, {16, "UNKNOWN"}, {20, "UNKNOWN"}, {21, "TOKEN_EXPIRED"},
      {22, "UNKNOWN"}, {23, "RATE_LIMITED"}, {24, "UNKNOWN"}, {25, "QUOTA_EXCEEDED"}, {26, "ZONE_NOT_FOUND"},
      {27, "LIMIT_EXCEEDED"}, {28, "ZONE_NOT_FOUND"}, {29, "UNKNOWN"}, {110, "UNKNOWN"},
  };
  for (const auto& [code, expected] : table) {
    const ck::CloudKitError error(static_cast<ck::ErrorCode>(code), "described");
    EXPECT_EQ(payload_of(error), (nlohmann::ordered_json{{"code", expected}, {"message", "described"}})) << code;
  }
}

TEST(ErrorPayloadTest, PartialFailureAnswersItsFirstRealItem) {
  struct Case {
    const char* name;
    std::vector<ck::ItemError> items;
    nlohmann::ordered_json expected;
  };
  // Items with BatchRequestFailed are passed over. In the first case entity-a is skipped and
  // entity-b answers, so its code and "stale b" replace the outer "partial". When no other item is
  // left, the outer error answers for itself.
  const std::vector<Case> cases = {
      {"one stale item among two collateral ones",
       {item("entity-a", ck::ErrorCode::BatchRequestFailed), item("entity-b", ck::ErrorCode::ServerRecordChanged, "stale b"),
        item("entity-c", ck::ErrorCode::BatchRequestFailed)},
       {{"code", "CONFLICT"}, {"message", "stale b"}}},
      {"only collateral items", {item("a", ck::ErrorCode::BatchRequestFailed), item("b", ck::ErrorCode::BatchRequestFailed)},
       {{"code", "UNKNOWN"}, {"message", "partial"}}},
      {"no items", {}, {{"code", "UNKNOWN"}, {"message", "partial"}}},
      {"an item of another kind",
       {item("a", ck::ErrorCode::BatchRequestFailed), {"b", std::make_exception_ptr(std::runtime_error("disk full"))}},
       {{"code", "UNKNOWN"}, {"message", "disk full"}}},
  };
  for (const auto& c : cases) {
    // The nullopt fills the retry delay's place, since the items come after it.
    const ck::CloudKitError error(ck::ErrorCode::PartialFailure, "partial", std::nullopt, c.items);
    EXPECT_EQ(payload_of(error), c.expected) << c.name;
  }
}

TEST(ErrorPayloadTest, RetryAfterOnlyWhenTheServiceGaveOne) {
  EXPECT_EQ(payload_of(ck::CloudKitError(ck::ErrorCode::RequestRateLimited, "slow down", 12.5)),
            (nlohmann::ordered_json{{"code", "RATE_LIMITED"}, {"message", "slow down"}, {"retryAfterSeconds", 12.5}}));
  // Without a delay the key must be absent, not null or zero.
  EXPECT_FALSE(payload_of(ck::CloudKitError(ck::ErrorCode::RequestRateLimited, "slow down")).contains("retryAfterSeconds"));
}

TEST(ErrorPayloadTest, BridgeErrorsKeepTheirCodeAndOtherFailuresAreUnknown) {
  EXPECT_EQ(payload_of(tck::BridgeError("TOKEN_EXPIRED", "Invalid CloudKit change token")),
            (nlohmann::ordered_json{{"code", "TOKEN_EXPIRED"}, {"message", "Invalid CloudKit change token"}}));
  EXPECT_EQ(payload_of(std::runtime_error("read failed")),
            (nlohmann::ordered_json{{"code", "UNKNOWN"}, {"message", "read failed"}}));
}

}  // namespace
