#pragma once
// Turns an asynchronous platform operation into a blocking call with a time limit.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <variant>

#include "local-authentication/bridge/bridge_error.h"
#include "platform/localauth/platform_error.h"
#include "platform/localauth/reply.h"
#include "platform/localauth/service.h"

namespace tavrin::la_bridge {

/// The limit every blocking platform call site passes to `la_await`.
inline constexpr double kPlatformWaitSeconds = 30.0;

/// Where the operation's answer lands. Shared by the waiting caller and the operation, so whichever
/// lets go last frees it; an answer that comes after a time-out is stored here and never read.
template <class T>
struct ResultHolder {
  std::mutex lock;
  std::optional<std::variant<T, platform::localauth::PlatformError>> result;
};

/// How an operation reports: a value, an error, or neither (an answer without a result).
template <class T>
using Report = platform::localauth::Reply<T>;

/// Starts `operation` (which must answer on another thread through the `Report` it is given) and
/// blocks the calling thread until it reports or `seconds` pass. A time-out is `timedOut` "LocalAuthentication
/// operation timed out" and leaves the operation running; a platform error is raised with its own
/// code; an answer without a value is `unknown` "LocalAuthentication operation completed without a
/// result".
template <class T, class Operation>
T la_await(double seconds, Operation&& operation) {
  auto semaphore = std::make_shared<std::counting_semaphore<>>(0);
  auto holder = std::make_shared<ResultHolder<T>>();
  operation(Report<T>([semaphore, holder](std::optional<T> value,
                                          std::optional<platform::localauth::PlatformError> error) {
    {
      std::lock_guard lock(holder->lock);
      if (!holder->result) {  // the first answer counts
        if (error) holder->result.emplace(std::in_place_index<1>, std::move(*error));
        else if (value) holder->result.emplace(std::in_place_index<0>, std::move(*value));
      }
    }
    semaphore->release();
  }));
  const auto requested = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
  if (!semaphore->try_acquire_for(platform::localauth::Service::shared().wait_limit(requested)))
    fail(LABridgeError::timedOut, "LocalAuthentication operation timed out");
  std::lock_guard lock(holder->lock);
  if (!holder->result) fail(LABridgeError::unknown, "LocalAuthentication operation completed without a result");
  if (holder->result->index() == 1) fail_with_platform_error(std::get<1>(*holder->result));
  return std::get<0>(*holder->result);
}

/// `la_await` with the limit every call site uses: `start` begins the platform operation with the
/// reply it must answer through.
template <class T, class Start>
T await_platform(Start&& start) {
  return la_await<T>(kPlatformWaitSeconds, std::forward<Start>(start));
}

}  // namespace tavrin::la_bridge
