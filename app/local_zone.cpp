/*
 * Converts between this board's local time and UTC seconds through the C library, so the process's
 * time zone setting decides every result. utcOfStamp checks a record's text stamp, turns it into a
 * 24-hour local time and hands that to utcOfLocal.
 */
#include "app/local_zone.h"

#include <ctime>

namespace walltag {
namespace {

constexpr int kCenturyPivot = 80;

// The length is tested before any character is read, and signs or blanks are refused.
std::optional<int> twoDigits(std::string_view text, std::size_t pos) {
  if (pos + 2 > text.size() || text[pos] < '0' || text[pos] > '9' || text[pos + 1] < '0' || text[pos + 1] > '9')
    return std::nullopt;
  return (text[pos] - '0') * 10 + (text[pos + 1] - '0');
}

}  // namespace

ZonedMoment utcOfLocal(const platform::LocalTime& when) {
  std::tm tm{};
  tm.tm_year = when.year - 1900;
  tm.tm_mon = when.month - 1;
  tm.tm_mday = when.day;
  tm.tm_hour = when.hour;
  tm.tm_min = when.minute;
  tm.tm_sec = when.second;
  tm.tm_isdst = -1;  // the zone's rules decide
  // Must run before tm_gmtoff is read: mktime fills it in with the offset, in seconds east, for
  // that date. 3600 gives 60 minutes.
  const std::time_t utc = std::mktime(&tm);
  return {static_cast<std::int64_t>(utc), static_cast<int>(tm.tm_gmtoff / 60)};
}

platform::LocalTime localOfUtc(std::int64_t utc) {
  const auto seconds = static_cast<std::time_t>(utc);
  std::tm tm{};
  ::localtime_r(&seconds, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::int64_t utcNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::optional<std::int64_t> utcOfStamp(std::string_view date, std::string_view time) {
  // Fixes the length and separators first, so the digit positions below are known to exist.
  if (date.size() != 8 || date[2] != '/' || date[5] != '/' || time.size() != 6 || time[2] != ':') return std::nullopt;
  const auto month = twoDigits(date, 0), day = twoDigits(date, 3), year = twoDigits(date, 6);
  const auto hour = twoDigits(time, 0), minute = twoDigits(time, 3);
  if (!month || !day || !year || !hour || !minute || *hour > 12 || *minute > 59) return std::nullopt;
  if (time[5] != 'a' && time[5] != 'p') return std::nullopt;
  // The stamp reduces only 13..23: "12:30p" is noon, "00:15a" the hour after midnight.
  const int hour24 = time[5] == 'p' && *hour != 12 ? *hour + 12 : *hour;
  platform::LocalTime when;
  // 80 becomes 1980 and 79 becomes 2079.
  when.year = *year >= kCenturyPivot ? 1900 + *year : 2000 + *year;
  when.month = *month;
  when.day = *day;
  when.hour = hour24;
  when.minute = *minute;
  return utcOfLocal(when).utc;
}

}  // namespace walltag
