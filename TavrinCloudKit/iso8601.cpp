/*
 * Converts between seconds since 1970 and ISO-8601 text with integer calendar arithmetic, without
 * the C library's time functions or the local time zone. Formatting rounds down to a whole second,
 * splits it into a day count and the seconds of that day, and turns the day count into a date.
 * Parsing moves one position through the text, which each helper advances only on success, then
 * checks the ranges, turns the date into days and subtracts the offset.
 */
#include "TavrinCloudKit/iso8601.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tavrin::bridge {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day comes last and needs no special case. For
  // 2026-01-02 this gives year 2025, day of year 307, era 5, year of era 25 and day of era 9438,
  // hence day 20455.
  y -= m <= 2;
  // Integer division truncates towards zero, so negative years are shifted first to round down:
  // year -1 gives era -1 and year of era 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Leap days already passed are taken out before dividing by 365. Day 1460, the leap day ending
  // year 3 of the era, gives 1459 / 365 = 3; undivided by this correction it would land in year 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// The month must already be known to be 1 to 12, since it indexes the table.
unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads exactly `count` digits at `pos`.
bool digits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// The first second of 0000-01-01 and the first of 10000-01-01, in UTC: the years four digits can write.
const std::int64_t kFirstSecond = days_from_civil(0, 1, 1) * 86400;
const std::int64_t kEndSecond = days_from_civil(10000, 1, 1) * 86400;

}  // namespace

std::string format_iso8601(double seconds_since_1970) {
  const auto whole = static_cast<std::int64_t>(std::floor(seconds_since_1970));
  // Rounds down for times before 1970, so the rest stays within 0 to 86399: -1 gives day -1 and
  // rest 86399, written 1969-12-31T23:59:59Z.
  const std::int64_t days = whole >= 0 ? whole / 86400 : (whole - 86399) / 86400;
  const std::int64_t rest = whole - days * 86400;
  std::int64_t y = 0;
  unsigned m = 0;
  unsigned d = 0;
  civil_from_days(days, y, m, d);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(y), m, d,
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return buffer;
}

std::optional<double> parse_iso8601(std::string_view text, bool fractional_seconds) {
  std::size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(text, pos, 4, year) || !expect(text, pos, '-') || !digits(text, pos, 2, month) ||
      !expect(text, pos, '-') || !digits(text, pos, 2, day) || !expect(text, pos, 'T') ||
      !digits(text, pos, 2, hour) || !expect(text, pos, ':') || !digits(text, pos, 2, minute) ||
      !expect(text, pos, ':') || !digits(text, pos, 2, second)) {
    return std::nullopt;
  }
  // The month is tested before days_in_month uses it. A leap second written as 60 is refused.
  if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > days_in_month(year, month) ||
      hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  double fraction = 0;
  if (pos < text.size() && text[pos] == '.') {
    if (!fractional_seconds) return std::nullopt;
    ++pos;
    const std::size_t start = pos;
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (denominator < 1'000'000'000) {  // digits past nanoseconds change nothing
        numerator = numerator * 10 + (text[pos] - '0');
        denominator *= 10;
      }
      ++pos;
    }
    fraction = static_cast<double>(numerator) / static_cast<double>(denominator);
    if (pos == start) return std::nullopt;
  } else if (fractional_seconds) {
    return std::nullopt;
  }
  int offset_minutes = 0;
  if (expect(text, pos, 'Z')) {
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    int oh = 0, om = 0;
    if (!digits(text, pos, 2, oh)) return std::nullopt;
    // The colon is optional, so the result is ignored: +09:00 and +0900 read alike.
    expect(text, pos, ':');
    if (!digits(text, pos, 2, om) || oh > 23 || om > 59) return std::nullopt;
    offset_minutes = sign * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  const std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // Local time is ahead of UTC for a positive offset, so the offset is subtracted: 03:04:05+09:00
  // becomes 18:04:05 of the day before.
  const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offset_minutes * 60;
  // An offset can carry a time at either end of the years into 0000-12-31 of the year before or 10000-01-01:
  // such a time has no written form in UTC, so it is no date.
  if (seconds < kFirstSecond || seconds >= kEndSecond) return std::nullopt;
  return static_cast<double>(seconds) + fraction;
}

}  // namespace tavrin::bridge
