#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/localauth/profile.h"

namespace tavrin::platform::localauth {

#if TAVRIN_TEST_BUILD
namespace {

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

// ";"-separated outcomes; an item that does not parse is skipped with a warning.
std::deque<Outcome> parse_outcomes(std::string_view text) {
  std::deque<Outcome> outcomes;
  while (!text.empty()) {
    auto end = text.find(';');
    std::string_view item = text.substr(0, end);
    if (auto outcome = parse_outcome(item)) outcomes.push_back(*outcome);
    else std::fprintf(stderr, "local authentication: ignoring scripted outcome \"%.*s\"\n",
                      static_cast<int>(item.size()), item.data());
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return outcomes;
}

}  // namespace

// Test runs script the platform through these variables; each one is optional:
//   TAVRIN_LOCALAUTH_HARDWARE    no-sensor | not-enrolled | locked-out | ready
//   TAVRIN_LOCALAUTH_PASSCODE    unset: no login password
//   TAVRIN_LOCALAUTH_BIOMETRY    raw biometry type (0 none, 1 Touch ID, 2 Face ID, 4 Optic ID)
//   TAVRIN_LOCALAUTH_SYSTEM      major system version
//   TAVRIN_LOCALAUTH_PREFLIGHT   one outcome every preflight answers (see parse_outcome)
//   TAVRIN_LOCALAUTH_OUTCOMES    evaluation outcomes separated by ";", the last one repeating
//   TAVRIN_LOCALAUTH_CONTEXTS    fail: creating a context fails
//   TAVRIN_LOCALAUTH_WAIT_MS     every blocking wait on the platform, in milliseconds
//   TAVRIN_LOCALAUTH_PROMPT_LOG  file that receives one JSON line per prompt shown
Profile profile_from_environment() {
  Profile profile;
  if (const char* v = env("TAVRIN_LOCALAUTH_HARDWARE")) {
    if (auto hardware = parse_hardware(v)) profile.hardware = *hardware;
  }
  if (const char* v = env("TAVRIN_LOCALAUTH_PASSCODE")) profile.passcode_set = std::string_view(v) != "unset";
  if (const char* v = env("TAVRIN_LOCALAUTH_BIOMETRY")) profile.biometry_type = std::atoll(v);
  if (const char* v = env("TAVRIN_LOCALAUTH_SYSTEM")) profile.system_major = std::atoi(v);
  if (const char* v = env("TAVRIN_LOCALAUTH_PREFLIGHT")) profile.preflight = parse_outcome(v);
  if (const char* v = env("TAVRIN_LOCALAUTH_OUTCOMES")) profile.evaluations = parse_outcomes(v);
  if (const char* v = env("TAVRIN_LOCALAUTH_CONTEXTS")) profile.contexts_available = std::string_view(v) != "fail";
  if (const char* v = env("TAVRIN_LOCALAUTH_WAIT_MS")) profile.wait_limit = std::chrono::milliseconds(std::atoll(v));
  if (const char* v = env("TAVRIN_LOCALAUTH_PROMPT_LOG")) profile.prompt_log = v;
  return profile;
}

#else

Profile profile_from_environment() { return Profile{}; }

#endif

}  // namespace tavrin::platform::localauth
