/*
 * Walks from the running process to its entitlements in three steps, each of which may come back
 * empty. Every step reads the override afresh instead of keeping state in the objects, and outside
 * test builds that override is always empty. The entitlements then come from a constant linked
 * into the program.
 */
#include "codesign/code_signing.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace tavrin::platform::codesign {
namespace internal {
extern const std::string_view kSignedEntitlements;
}

namespace {

std::string scripted_signature() {
#if TAVRIN_TEST_BUILD
  const char* value = std::getenv("TAVRIN_CODESIGN");
  return value == nullptr ? std::string() : std::string(value);
#else
  return {};
#endif
}

std::optional<nlohmann::json> parse_object(std::string_view text) {
  // With exceptions turned off, malformed text yields a discarded value, so bad JSON and a
  // non-object such as [1] both end as nullopt.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

std::optional<Code> copy_self() {
  if (scripted_signature() == "unsigned") return std::nullopt;
  return Code{};
}

std::optional<StaticCode> Code::static_code() const {
  if (scripted_signature() == "no-static-code") return std::nullopt;
  return StaticCode{};
}

std::optional<SigningInformation> StaticCode::signing_information() const {
  const std::string mode = scripted_signature();
  if (mode == "no-signing-information") return std::nullopt;
  if (mode == "no-entitlements") return SigningInformation{};
  if (mode.empty()) return SigningInformation{parse_object(internal::kSignedEntitlements)};
  // Any mode not matched above is taken as a path; a file that cannot be opened still gives
  // signing information, only without entitlements.
  std::ifstream file(mode);
  if (!file) return SigningInformation{};
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  return SigningInformation{parse_object(text)};
}

}  // namespace tavrin::platform::codesign
