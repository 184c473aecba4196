/*
 * Turns a caught exception into the error object of a reply: a code, a message and, for some
 * platform errors, a retry delay. The failure is sorted by its type, and numeric platform codes
 * are folded into a smaller set of names. A partial failure leads back into the same sorting with
 * the error of one item.
 */
#include "TavrinCloudKit/error_payload.h"

#include "TavrinCloudKit/bridge_error.h"
#include "cloudkit/cloudkit_error.h"

namespace tavrin::bridge {
namespace {

namespace ck = tavrin::platform::cloudkit;

nlohmann::ordered_json error_object(const std::string& code, const std::string& message) {
  nlohmann::ordered_json error;
  error["code"] = code;
  error["message"] = message;
  return error;
}

nlohmann::ordered_json cloudkit_payload(const ck::CloudKitError& error) {
  if (error.code() == ck::ErrorCode::PartialFailure) {
    // Answers with the first item error that is not BatchRequestFailed, since that one only says
    // the batch failed as a whole. If the items hold BatchRequestFailed and then code 14, the
    // reply is CONFLICT. When no other error is found, the outer error is reported.
    for (const auto& item : error.item_errors()) {
      try {
        std::rethrow_exception(item.error);
      } catch (const ck::CloudKitError& inner) {
        if (inner.code() == ck::ErrorCode::BatchRequestFailed) continue;
      } catch (...) {
      }
      return error_payload(item.error);
    }
  }
  auto payload = error_object(code_for_platform_error(static_cast<int>(error.code())), error.what());
  if (error.retry_after_seconds()) payload["retryAfterSeconds"] = *error.retry_after_seconds();
  return payload;
}

}  // namespace

std::string code_for_platform_error(int platform_code) {
  switch (platform_code) {
    case 3:
    case 4: return "NETWORK_UNAVAILABLE";
    case 6:
    case 7:
    case 23: return "RATE_LIMITED";
    case 8:
    case 10: return "PERMISSION_DENIED";
    case 9: return "NOT_AUTHENTICATED";
    case 11: return "RECORD_NOT_FOUND";
    case 12:
    case 15: return "SERVER_REJECTED";
    case 14: return "CONFLICT";
    case 21: return "TOKEN_EXPIRED";
    case 25: return "QUOTA_EXCEEDED";
    case 26:
    case 28: return "ZONE_NOT_FOUND";
    case 27: return "LIMIT_EXCEEDED";
    default: return "UNKNOWN";
  }
}

nlohmann::ordered_json error_payload(const std::exception_ptr& failure) {
  try {
    // `failure` must not be null, as rethrowing a null pointer is undefined. BridgeError derives
    // from std::exception, so its handler has to come first or its code would be lost as UNKNOWN.
    std::rethrow_exception(failure);
  } catch (const BridgeError& error) {
    return error_object(error.code(), error.message());
  } catch (const ck::CloudKitError& error) {
    return cloudkit_payload(error);
  } catch (const std::exception& error) {
    return error_object("UNKNOWN", error.what());
  } catch (...) {
    return error_object("UNKNOWN", "Unknown failure");
  }
}

}  // namespace tavrin::bridge
