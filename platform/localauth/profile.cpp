#include "platform/localauth/profile.h"

#include "system/data_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tavrin::platform::localauth {
namespace {

// The application identifier names the data folder when no folder is given, as the shell names it.
constexpr const char* kApplicationIdentifier = "com.holbek.tavrin";

std::filesystem::path data_folder_from_environment() { return tavrin::system::data_folder(kApplicationIdentifier); }

#if TAVRIN_TEST_BUILD
const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::optional<Hardware> parse_hardware(std::string_view text) {
  if (text == "no-sensor") return Hardware::NoSensor;
  if (text == "not-enrolled") return Hardware::NotEnrolled;
  if (text == "locked-out") return Hardware::LockedOut;
  if (text == "ready") return Hardware::Ready;
  return std::nullopt;
}

// Items separated by `separator`, each handed to `parse`; an item that does not parse is skipped
// with a warning naming `what`.
template <class Parse>
void for_each_item(std::string_view text, char separator, const char* what, Parse&& parse) {
  while (!text.empty()) {
    auto end = text.find(separator);
    std::string_view item = text.substr(0, end);
    if (!parse(item))
      std::fprintf(stderr, "local authentication: ignoring scripted %s \"%.*s\"\n", what,
                   static_cast<int>(item.size()), item.data());
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
}

// "<type>:<pairing>", optionally followed by ":away" for a companion that cannot authenticate.
std::optional<Companion> parse_companion(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Companion companion;
  const std::string type(text.substr(0, colon));
  char* end = nullptr;
  companion.type = std::strtoll(type.c_str(), &end, 10);
  if (end == nullptr || *end != '\0') return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  if (rest.ends_with(":away")) {
    companion.usable = false;
    rest.remove_suffix(5);
  }
  if (rest.empty()) return std::nullopt;
  companion.pairing = std::string(rest);
  return companion;
}
#endif

}  // namespace

std::int64_t raw_biometry_type(const Profile& profile) {
  if (profile.biometry_type) return *profile.biometry_type;
  return profile.hardware == Hardware::NoSensor ? 0 : 1;
}

bool companion_usable(const Profile& profile) {
  return std::any_of(profile.companions.begin(), profile.companions.end(),
                     [](const Companion& c) { return c.usable; });
}

#if TAVRIN_TEST_BUILD

// Test runs script the platform through these variables; each one is optional:
//   TAVRIN_LOCALAUTH_HARDWARE    no-sensor | not-enrolled | locked-out | ready
//   TAVRIN_LOCALAUTH_PASSCODE    unset: no login password
//   TAVRIN_LOCALAUTH_BIOMETRY    raw biometry type (0 none, 1 Touch ID, 2 Face ID, 4 Optic ID)
//   TAVRIN_LOCALAUTH_ENROLMENT   the enrolled biometric set (any text; a new text is a new set)
//   TAVRIN_LOCALAUTH_COMPANIONS  paired companions "<type>:<pairing>[:away]" separated by ","
//   TAVRIN_LOCALAUTH_SYSTEM      major system version (14: no environment or domain state)
//   TAVRIN_LOCALAUTH_PREFLIGHT   one outcome every preflight answers (see parse_outcome)
//   TAVRIN_LOCALAUTH_OUTCOMES    evaluation outcomes separated by ";", the last one repeating
//   TAVRIN_LOCALAUTH_CONTEXTS    fail: creating a context fails
//   TAVRIN_LOCALAUTH_WAIT_MS     every blocking wait on the platform, in milliseconds
//   TAVRIN_LOCALAUTH_PROMPT_LOG  file that receives one JSON line per prompt shown
Profile profile_from_environment() {
  Profile profile;
  profile.data_folder = data_folder_from_environment();
  if (const char* v = env("TAVRIN_LOCALAUTH_HARDWARE")) {
    if (auto hardware = parse_hardware(v)) profile.hardware = *hardware;
  }
  if (const char* v = env("TAVRIN_LOCALAUTH_PASSCODE")) profile.passcode_set = std::string_view(v) != "unset";
  if (const char* v = env("TAVRIN_LOCALAUTH_BIOMETRY")) profile.biometry_type = std::atoll(v);
  if (const char* v = env("TAVRIN_LOCALAUTH_ENROLMENT")) profile.enrolment = v;
  if (const char* v = env("TAVRIN_LOCALAUTH_COMPANIONS")) {
    for_each_item(v, ',', "companion", [&](std::string_view item) {
      auto companion = parse_companion(item);
      if (companion) profile.companions.push_back(std::move(*companion));
      return companion.has_value();
    });
  }
  if (const char* v = env("TAVRIN_LOCALAUTH_SYSTEM")) profile.system_major = std::atoi(v);
  if (const char* v = env("TAVRIN_LOCALAUTH_PREFLIGHT")) profile.preflight = parse_outcome(v);
  if (const char* v = env("TAVRIN_LOCALAUTH_OUTCOMES")) {
    for_each_item(v, ';', "outcome", [&](std::string_view item) {
      auto outcome = parse_outcome(item);
      if (outcome) profile.evaluations.push_back(*outcome);
      return outcome.has_value();
    });
  }
  if (const char* v = env("TAVRIN_LOCALAUTH_CONTEXTS")) profile.contexts_available = std::string_view(v) != "fail";
  if (const char* v = env("TAVRIN_LOCALAUTH_WAIT_MS")) profile.wait_limit = std::chrono::milliseconds(std::atoll(v));
  if (const char* v = env("TAVRIN_LOCALAUTH_PROMPT_LOG")) profile.prompt_log = v;
  return profile;
}

#else

Profile profile_from_environment() {
  Profile profile;
  profile.data_folder = data_folder_from_environment();
  return profile;
}

#endif

}  // namespace tavrin::platform::localauth
