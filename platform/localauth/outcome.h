#pragma once
// What a scripted evaluation (or a scripted preflight) answers.

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/localauth/platform_error.h"

namespace tavrin::platform::localauth {

/// One answer of the software platform, as a test scripts it.
struct Outcome {
  enum class Kind {
    Success,       // answers true
    Failure,       // answers false without an error
    Error,         // answers `error`
    NeverAnswers,  // keeps the completion until the service is reset; it is never called
    NoResult,      // calls the completion with neither a value nor an error
  };
  Kind kind = Kind::Success;
  PlatformError error;
  /// How long the platform takes before it answers.
  std::chrono::milliseconds delay{0};

  static Outcome success() { return {Kind::Success, {}, {}}; }
  static Outcome failure() { return {Kind::Failure, {}, {}}; }
  static Outcome fails_with(std::int64_t code) { return {Kind::Error, platform_error(code), {}}; }
  static Outcome fails_with(std::int64_t code, std::string_view message) {
    return {Kind::Error, PlatformError{code, std::string(message)}, {}};
  }
  static Outcome never_answers() { return {Kind::NeverAnswers, {}, {}}; }
  static Outcome no_result() { return {Kind::NoResult, {}, {}}; }
  Outcome after(std::chrono::milliseconds wait) const {
    Outcome o = *this;
    o.delay = wait;
    return o;
  }
};

/// Reads one outcome from its text form: an optional delay "<n>ms " followed by "success", "failure",
/// "never", "no-result", "error:<code>" or "error:<code>:<message>". Nothing for any other text.
std::optional<Outcome> parse_outcome(std::string_view text);

}  // namespace tavrin::platform::localauth
