/*
 * Parses the text form of a scripted outcome: first the optional delay is cut off, then the rest
 * is matched against the known words.
 */
#include "platform/localauth/outcome.h"

#include <charconv>
#include <string>

namespace tavrin::platform::localauth {
namespace {

template <class Int>
std::optional<Int> parse_int(std::string_view text) {
  Int value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text, so "12x" is rejected, as is a value too large for the
  // type.
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Outcome> parse_outcome(std::string_view text) {
  std::chrono::milliseconds delay{0};
  if (auto space = text.find(' '); space != std::string_view::npos && text.substr(0, space).ends_with("ms")) {
    // For "250ms success" the space is at 5, so the first 3 characters, "250", are the number.
    auto ms = parse_int<std::int64_t>(text.substr(0, space - 2));
    if (!ms || *ms < 0) return std::nullopt;
    delay = std::chrono::milliseconds(*ms);
    text.remove_prefix(space + 1);
  }
  std::optional<Outcome> outcome;
  if (text == "success") outcome = Outcome::success();
  else if (text == "failure") outcome = Outcome::failure();
  else if (text == "never") outcome = Outcome::never_answers();
  else if (text == "no-result") outcome = Outcome::no_result();
  else if (text.starts_with("error:")) {
    text.remove_prefix(6);
    auto colon = text.find(':');
    // Without a second colon, `substr` takes the whole rest as the code and the platform's own
    // description is used. Only the first colon splits, so "error:-5:a:b" has the message "a:b".
    auto code = parse_int<std::int64_t>(text.substr(0, colon));
    if (!code) return std::nullopt;
    outcome = colon == std::string_view::npos ? Outcome::fails_with(*code)
                                              : Outcome::fails_with(*code, text.substr(colon + 1));
  }
  if (outcome) outcome->delay = delay;
  return outcome;
}

}  // namespace tavrin::platform::localauth
