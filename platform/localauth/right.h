#pragma once
// Rights: a requirement the user authorizes through the platform's prompt, with a state that
// follows the authorization and a tag for the caller.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/localauth/bytes.h"
#include "platform/localauth/computer.h"
#include "platform/localauth/reply.h"
#include "platform/localauth/requirement.h"

namespace tavrin::platform::localauth {


/// The platform's state values of a right.
enum class RightState : std::int32_t { unknown = 0, authorizing = 1, authorized = 2, not_authorized = 3 };

/// A right guarded by an authentication requirement. Shared by its owner and any operation still
/// running on it.
class Right : public std::enable_shared_from_this<Right> {
 public:
  /// A new right in the unknown state. One whose requirement binds the enrolment remembers the
  /// enrolled set of now.
  Right(Computer& computer, AuthenticationRequirement requirement);
  virtual ~Right() = default;
  Right(const Right&) = delete;
  Right& operator=(const Right&) = delete;

  RightState state() const;
  std::int64_t tag() const;
  void set_tag(std::int64_t tag);
  const AuthenticationRequirement& requirement() const { return requirement_; }
  /// The enrolled set the right is bound to, when its requirement binds one.
  const std::optional<Bytes>& bound_enrolment() const { return bound_enrolment_; }
  Computer& computer() const { return computer_; }

  /// Prompts with `reason`; success leaves the right authorized, anything else not authorized.
  void authorize(std::string reason, Reply<Nothing> done);
  /// Answers success when the right could be authorized now, else the reason it could not.
  void check_can_authorize(Reply<Nothing> done);
  /// Leaves the right not authorized.
  void deauthorize(Reply<Nothing> done);

 protected:
  /// A right restored with what was stored of it.
  Right(Computer& computer, AuthenticationRequirement requirement, std::optional<Bytes> bound_enrolment,
        RightState state, std::int64_t tag);

 private:
  void set_state(RightState state);
  /// The refusal of a right bound to an enrolled set that has changed since.
  std::optional<PlatformError> enrolment_changed() const;

  Computer& computer_;
  const AuthenticationRequirement requirement_;
  const std::optional<Bytes> bound_enrolment_;
  mutable std::mutex mutex_;
  RightState state_;
  std::int64_t tag_;
};

}  // namespace tavrin::platform::localauth
