#pragma once
// The stored message's date field and the TZUTC offset, and civil time as seconds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ftn {

// A wall-clock moment with no zone attached.
struct CivilTime {
  int year = 1980;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;

  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// "26 Dec 26  14:05:09": two blanks before the time, 19 characters.
std::string formatFtsDate(const CivilTime& when);
// That form, or the SEAdog form "Sat 26 Dec 26 14:05" (seconds 0). Two-digit years
// 80..99 are 19xx, 00..79 20xx. Any other text, or a day the month lacks, is refused.
std::optional<CivilTime> parseFtsDate(std::string_view text);

// Seconds since 1970-01-01 00:00 of `when` read as UTC, and back.
std::int64_t secondsOfCivil(const CivilTime& when);
CivilTime civilOfSeconds(std::int64_t seconds);

// TZUTC as FTS-4008 writes it: "hhmm" east of UTC, "-hhmm" west ("0100", "-0500").
std::string formatTzutc(int minutesEast);
// Minutes east of UTC; a leading "+" is taken too; hours up to 14, minutes up to 59.
std::optional<int> parseTzutc(std::string_view text);

}  // namespace ftn
