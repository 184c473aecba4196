#pragma once
// Failures reported by the emulated CloudKit service, with the service's numeric codes.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin::platform::cloudkit {

/// The service's documented error codes; the numbers are what callers map and must not change.
enum class ErrorCode : int {
  InternalError = 1,
  PartialFailure = 2,
  NetworkUnavailable = 3,
  NetworkFailure = 4,
  BadContainer = 5,
  ServiceUnavailable = 6,
  RequestRateLimited = 7,
  MissingEntitlement = 8,
  NotAuthenticated = 9,
  PermissionFailure = 10,
  UnknownItem = 11,
  InvalidArguments = 12,
  ResultsTruncated = 13,
  ServerRecordChanged = 14,
  ServerRejectedRequest = 15,
  AssetFileNotFound = 16,
  AssetFileModified = 17,
  IncompatibleVersion = 18,
  ConstraintViolation = 19,
  OperationCancelled = 20,
  ChangeTokenExpired = 21,
  BatchRequestFailed = 22,
  ZoneBusy = 23,
  BadDatabase = 24,
  QuotaExceeded = 25,
  ZoneNotFound = 26,
  LimitExceeded = 27,
  UserDeletedZone = 28,
};

/// One failed item of a partial failure: the record it concerns and what went wrong with it.
struct ItemError {
  std::string record_name;
  std::exception_ptr error;
};

/// A failure reported by the service: its code, a readable description, an optional wait the
/// service asks for, and for a partial failure the per-item errors in the order of the batch.
class CloudKitError : public std::runtime_error {
 public:
  CloudKitError(ErrorCode code, const std::string& description,
                std::optional<double> retry_after_seconds = std::nullopt,
                std::vector<ItemError> item_errors = {});

  /// An error with the service's standard description of `code`.
  explicit CloudKitError(ErrorCode code);

  ErrorCode code() const noexcept { return code_; }
  std::optional<double> retry_after_seconds() const noexcept { return retry_after_; }
  const std::vector<ItemError>& item_errors() const noexcept { return items_; }

 private:
  ErrorCode code_;
  std::optional<double> retry_after_;
  std::vector<ItemError> items_;
};

/// The service's standard English description of an error code.
std::string default_description(ErrorCode code);

}  // namespace tavrin::platform::cloudkit
