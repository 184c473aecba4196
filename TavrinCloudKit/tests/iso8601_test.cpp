// Record dates: the years' edges, and parse(format(t)) == t for every time the parser accepts, against the
// C library's own calendar.

#include "TavrinCloudKit/iso8601.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>

namespace tavrin::bridge {
namespace {

// The limits hold for the UTC value, not for the year as written. An offset is subtracted, so
// 03:04:05+03:04 becomes 00:00:05 and stays in year 0, while the same time at +09:00 falls before
// it.
TEST(Iso8601, TimesAtTheEndsOfTheYearsAreRefusedWhenTheirUtcValueLeavesThem) {
  struct Case {
    const char* text;
    const char* utc;  // nullptr: refused
  };
  const Case cases[] = {
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
      {"0000-01-01T03:04:05+03:04", "0000-01-01T00:00:05Z"},
      {"0000-01-01T03:04:05+09:00", nullptr},  // 0000-12-31T18:04:05 of the year before
      {"0000-01-01T00:00:00+00:01", nullptr},
      {"0000-01-01T00:00:00-00:01", "0000-01-01T00:01:00Z"},
      {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
      {"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59Z"},
      {"9999-12-31T23:59:59-23:59", nullptr},  // 10000-01-01T23:58:59
      {"9999-12-31T23:59:59-00:01", nullptr},
      {"9999-12-31T23:59:59+00:01", "9999-12-31T23:58:59Z"},
      {"2026-01-02T12:04:05+0900", "2026-01-02T03:04:05Z"},
  };
  for (const auto& c : cases) {
    // The parser must be told whether to expect a fraction, so the flag is taken from the text
    // itself.
    const bool fractional = std::string(c.text).find('.') != std::string::npos;
    const auto seconds = parse_iso8601(c.text, fractional);
    if (!c.utc) {
      // The message is built only when the expectation fails, which is when seconds holds a value
      // to format.
      EXPECT_FALSE(seconds) << c.text << " gave " << format_iso8601(*seconds);
      continue;
    }
    ASSERT_TRUE(seconds) << c.text;
    EXPECT_EQ(format_iso8601(*seconds), c.utc) << c.text;
    // Formatting drops the fraction, so the second parse gives the whole second at or below the
    // first. Times before 1970 are negative, where floor and truncation differ.
    EXPECT_EQ(parse_iso8601(format_iso8601(*seconds), false), std::floor(*seconds)) << c.text;
  }
}

// Seconds since 1970 of a UTC calendar time, by the C library (proleptic Gregorian, year 0 included).
std::int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second) {
  // tm counts years from 1900 and months from 0, so January of year 0 is -1900 and 0. timegm reads
  // the fields as UTC, whatever the local time zone.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&tm));
}

TEST(Iso8601, ParsingUndoesFormattingForEveryTimeItAccepts) {
  // The accepted range is half open: first is its earliest second, and end is the first second
  // beyond it.
  const std::int64_t first = utc_seconds(0, 1, 1, 0, 0, 0);
  const std::int64_t end = utc_seconds(10000, 1, 1, 0, 0, 0);
  // A fixed seed gives the same cases on each run, so a failure can be repeated.
  std::mt19937 random(8601);
  // Both ends are included: pick(0, 59) takes the remainder by 60.
  const auto pick = [&](int low, int high) { return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1)); };
  int accepted = 0;
  int refused = 0;
  for (int i = 0; i < 200000; ++i) {
    // The years' edges often, any year otherwise; the last days of a month often.
    const int year = random() % 3 == 0 ? (random() % 2 ? pick(0, 1) : pick(9998, 9999)) : pick(0, 9999);
    const int month = random() % 3 == 0 ? (random() % 2 ? 1 : 12) : pick(1, 12);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The day must exist in its month, because timegm would turn 31 April into 1 May and give a
    // wrong expected value.
    const int days = month == 2 ? (leap ? 29 : 28) : (month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31);
    const int day = random() % 3 == 0 ? (random() % 2 ? 1 : days) : pick(1, days);
    const int hour = pick(0, 23), minute = pick(0, 59), second = pick(0, 59);
    const int offset_hours = pick(0, 23), offset_minutes = pick(0, 59);
    const char sign = random() % 3 == 0 ? 'Z' : (random() % 2 ? '+' : '-');
    const bool fractional = random() % 2 == 0;
    char text[64];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    if (fractional) length += std::snprintf(text + length, sizeof text - length, ".%03d", pick(0, 999));
    if (sign == 'Z') std::snprintf(text + length, sizeof text - length, "Z");
    else std::snprintf(text + length, sizeof text - length, random() % 2 ? "%c%02d:%02d" : "%c%02d%02d", sign, offset_hours, offset_minutes);

    // A positive offset means local time is ahead of UTC: 12:04:05+0900 has an offset of 32400
    // seconds, and taking it away gives 03:04:05.
    const std::int64_t offset = sign == 'Z' ? 0 : (sign == '+' ? 1 : -1) * (offset_hours * 3600 + offset_minutes * 60);
    const std::int64_t expected = utc_seconds(year, month, day, hour, minute, second) - offset;
    const auto seconds = parse_iso8601(text, fractional);
    if (expected < first || expected >= end) {
      EXPECT_FALSE(seconds) << text;
      ++refused;
      continue;
    }
    ASSERT_TRUE(seconds) << text;
    EXPECT_EQ(std::floor(*seconds), static_cast<double>(expected)) << text;
    const std::string written = format_iso8601(*seconds);
    EXPECT_EQ(parse_iso8601(written, false), static_cast<double>(expected)) << text << " was written " << written;
    ++accepted;
  }
  // These floors keep the test from passing when one of the two branches hardly ever ran.
  EXPECT_GT(refused, 100);
  EXPECT_GT(accepted, 100000);
}

}  // namespace
}  // namespace tavrin::bridge
