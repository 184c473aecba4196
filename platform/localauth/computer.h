#pragma once
// What the platform's parts (contexts, the environment, rights, the store and its keys) ask of the
// simulated computer they run on. The service is that computer; the parts know only this face.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/localauth/bytes.h"
#include "platform/localauth/domain_state.h"
#include "platform/localauth/evaluation.h"
#include "platform/localauth/executor.h"

namespace tavrin::keychain {
class Keychain;
}

namespace tavrin::platform::localauth {

struct EnvironmentState;

/// The simulated computer as its parts see it.
class Computer {
 public:
  virtual ~Computer() = default;

  /// Whether `policy` can be evaluated now.
  virtual Preflight preflight(std::int64_t policy) const = 0;
  /// Shows `prompt` (or answers from the script) and calls `done` later on another thread.
  virtual void evaluate(Prompt prompt, Completion done) = 0;
  /// Answers `done` with `error` later, from another thread, without a prompt.
  virtual void refuse(PlatformError error, Completion done) = 0;

  virtual std::int64_t raw_biometry_type() const = 0;
  virtual int system_major() const = 0;
  virtual DomainState domain_state() const = 0;
  virtual std::optional<Bytes> biometry_state_hash() const = 0;
  virtual std::shared_ptr<const EnvironmentState> environment_state() const = 0;

  /// The profile's data folder (the right store keeps its file under it); empty when there is none.
  virtual std::filesystem::path data_folder() const = 0;
  /// Where secrets and private keys are kept.
  virtual keychain::Keychain& keychain() const = 0;
  /// Where asynchronous operations run and answer.
  virtual Executor& executor() = 0;
};

}  // namespace tavrin::platform::localauth
