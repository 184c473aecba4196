#pragma once
// ISO-8601 internet date-times, the form record dates travel in.

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::bridge {

/// The time in UTC without fractional seconds, e.g. 2026-01-02T03:04:05Z (fractions are cut), for
/// a time within the years 0000 to 9999 in UTC (every time parse_iso8601 gives).
std::string format_iso8601(double seconds_since_1970);

/// Seconds since 1970 of an internet date-time such as 2026-01-02T03:04:05.678Z or
/// 2026-01-02T03:04:05+09:00. With `fractional_seconds` the fraction is required, without it
/// it is refused. Absent for anything else, a date alone included, and for a time whose UTC
/// value leaves the years 0000 to 9999 (which format_iso8601 could not write as one).
std::optional<double> parse_iso8601(std::string_view text, bool fractional_seconds);

}  // namespace tavrin::bridge
