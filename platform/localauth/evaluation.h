#pragma once
// What an evaluation is shown with and what it answers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/localauth/platform_error.h"

namespace tavrin::platform::localauth {

/// Answer of a preflight: whether the policy can be evaluated now, and the platform's reason if not.
struct Preflight {
  bool can_evaluate = false;
  std::optional<PlatformError> error;
};

/// What an evaluation delivers: a value, an error, or (when both are empty) nothing at all.
struct Answer {
  std::optional<bool> value;
  std::optional<PlatformError> error;
};

/// Called once with the answer of an evaluation, from a thread that is not the caller's.
using Completion = std::function<void(Answer)>;

/// One prompt the platform showed: the policy, the reason and the button titles it showed them
/// with, and whether it may ask the user at all.
struct Prompt {
  std::int64_t policy = 0;
  std::string reason;
  std::optional<std::string> cancel_title;
  std::optional<std::string> fallback_title;
  bool interaction_allowed = true;
};

/// Shows a prompt to a person and calls the completion with their answer.
using Presenter = std::function<void(const Prompt&, Completion)>;

}  // namespace tavrin::platform::localauth
