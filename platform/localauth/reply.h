#pragma once
// How the platform's asynchronous operations answer.

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "platform/localauth/executor.h"
#include "platform/localauth/platform_error.h"

namespace tavrin::platform::localauth {

/// The value of an operation that answers nothing but success.
struct Nothing {
  bool operator==(const Nothing&) const = default;
};

/// Called once, from a thread that is not the caller's, with a value or an error (or, for an
/// operation that ended without a result, with neither).
template <class T>
using Reply = std::function<void(std::optional<T>, std::optional<PlatformError>)>;

/// Runs `body` on `executor` and replies with what it returns, or with the error it throws
/// (`PlatformFailure` as it is, anything else as a parameter error with its text).
template <class T, class Body>
void answer_on(Executor& executor, Reply<T> done, Body body) {
  executor.post([done = std::move(done), body = std::move(body)]() mutable {
    std::optional<T> value;
    std::optional<PlatformError> error;
    try {
      value.emplace(body());
    } catch (const PlatformFailure& failure) {
      error = failure.error();
    } catch (const std::exception& other) {
      error = PlatformError{security_codes::param, other.what()};
    }
    done(std::move(value), std::move(error));
  });
}

}  // namespace tavrin::platform::localauth
