#pragma once
// The running program's code signature, as far as callers need it: the entitlements it was
// signed with. Each step can fail as it can on a real system, so callers check every one.

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrin::platform::codesign {

/// What the signature says about the program; `entitlements` is a JSON object when present.
struct SigningInformation {
  std::optional<nlohmann::json> entitlements;
};

/// The signed program on disk.
class StaticCode {
 public:
  /// The signing information, absent when the program cannot be inspected.
  std::optional<SigningInformation> signing_information() const;
};

/// The code object of a running process.
class Code {
 public:
  /// The program on disk behind the running code, absent when it cannot be found.
  std::optional<StaticCode> static_code() const;
};

/// The running process's code object; absent for an unsigned program. The product is signed
/// with the entitlements file chosen at build time. Test builds may replace the signature with
/// $TAVRIN_CODESIGN: "unsigned", "no-static-code", "no-signing-information", "no-entitlements",
/// or the path of another entitlements file.
std::optional<Code> copy_self();

}  // namespace tavrin::platform::codesign
