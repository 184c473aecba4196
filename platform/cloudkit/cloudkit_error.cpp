/*
 * Builds the exception of the emulated CloudKit service and supplies a standard text for each
 * error code. The constructor that takes only a code looks its text up in default_description and
 * delegates to the full constructor, which fills the members. A new enumerator in the header needs
 * a matching case in the switch here.
 */
#include "cloudkit/cloudkit_error.h"

namespace tavrin::platform::cloudkit {

// The description goes to runtime_error, so what() returns the text as passed; an empty one is not
// replaced by the standard text. The item errors arrive by value and are moved into the member,
// which avoids a second copy.
CloudKitError::CloudKitError(ErrorCode code, const std::string& description,
                             std::optional<double> retry_after_seconds,
                             std::vector<ItemError> item_errors)
    : std::runtime_error(description),
      code_(code),
      retry_after_(retry_after_seconds),
      items_(std::move(item_errors)) {}

// Leaves the retry delay and the item errors empty. For ZoneBusy, what() says to try again later,
// yet retry_after_seconds() holds no value.
CloudKitError::CloudKitError(ErrorCode code) : CloudKitError(code, default_description(code)) {}

std::string default_description(ErrorCode code) {
  // There is no default label, so a compiler that checks enum switches can warn when an enumerator
  // has no text.
  switch (code) {
    case ErrorCode::InternalError: return "The CloudKit service had an internal error.";
    // The text names no item; the failed ones are listed in item_errors() when the thrower passed
    // them.
    case ErrorCode::PartialFailure: return "Some items of the request failed.";
    case ErrorCode::NetworkUnavailable: return "The network is unavailable.";
    case ErrorCode::NetworkFailure: return "The network connection failed.";
    case ErrorCode::BadContainer: return "The container is not valid.";
    case ErrorCode::ServiceUnavailable: return "The CloudKit service is unavailable.";
    case ErrorCode::RequestRateLimited: return "Too many requests; try again later.";
    case ErrorCode::MissingEntitlement: return "The app is missing a required entitlement.";
    case ErrorCode::NotAuthenticated: return "No iCloud account is signed in.";
    case ErrorCode::PermissionFailure: return "Permission was denied.";
    case ErrorCode::UnknownItem: return "The record does not exist.";
    case ErrorCode::InvalidArguments: return "The request had invalid arguments.";
    case ErrorCode::ResultsTruncated: return "The results were truncated.";
    case ErrorCode::ServerRecordChanged: return "The record was changed on the server.";
    case ErrorCode::ServerRejectedRequest: return "The server rejected the request.";
    case ErrorCode::AssetFileNotFound: return "An asset file was not found.";
    case ErrorCode::AssetFileModified: return "An asset file was modified while it was saved.";
    case ErrorCode::IncompatibleVersion: return "The app version is not compatible.";
    case ErrorCode::ConstraintViolation: return "A unique field constraint was violated.";
    case ErrorCode::OperationCancelled: return "The operation was cancelled.";
    case ErrorCode::ChangeTokenExpired: return "The change token has expired.";
    case ErrorCode::BatchRequestFailed: return "The batch failed because another item failed.";
    case ErrorCode::ZoneBusy: return "The zone is busy; try again later.";
    case ErrorCode::BadDatabase: return "The database cannot be used for this operation.";
    case ErrorCode::QuotaExceeded: return "The iCloud storage quota is exceeded.";
    case ErrorCode::ZoneNotFound: return "The zone does not exist.";
    case ErrorCode::LimitExceeded: return "The request is larger than the service allows.";
    case ErrorCode::UserDeletedZone: return "The user deleted the zone.";
  }
  // Reached by a number outside the enumerators, which a cast from int can produce: 99 gives
  // "CloudKit error 99."
  return "CloudKit error " + std::to_string(static_cast<int>(code)) + ".";
}

}  // namespace tavrin::platform::cloudkit
