/*
 * Converts between FTN message dates, civil time and seconds since 1970, and reads and writes UTC
 * offsets. parseFtsDate tries the fixed 19-character form, then the SEAdog one; both only split
 * the text, and valid() then refuses impossible dates for either. The two seconds functions are
 * inverses, built on 400-year eras of 146097 days. No offset is applied to a date here.
 */
#include "ftn/fts_date.h"

#include <array>
#include <cstdio>

namespace ftn {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr int kCenturyPivot = 80;  // two-digit years from 80 on are 19xx
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kMaxTzHours = 14;

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table.
int daysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(int y, int m, int d) {
  // Years run from March here, so a leap day is the last day of its year: 2024-02-29 counts as day
  // 365 of 2023.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = static_cast<int>(y - era * 400);
  // Month starts counted from March: April gives (153 + 2) / 5 = 31, May (306 + 2) / 5 = 61.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day number of 1970-01-01: 4 eras are 584388 days, plus 135080 within the era.
  return era * 146097 + doe - 719468;
}

// Exactly `count` decimal digits at `pos`.
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t count) {
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// One or two digits at `pos` (a day " 5" or "5" as SEAdog writers leave it), advancing.
std::optional<int> dayDigits(std::string_view text, std::size_t& pos) {
  if (pos < text.size() && text[pos] == ' ') ++pos;
  int value = 0;
  std::size_t count = 0;
  // A third digit stays unread, so the caller's test for a blank refuses it.
  while (pos < text.size() && count < 2 && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos++] - '0');
    ++count;
  }
  if (count == 0) return std::nullopt;
  return value;
}

std::optional<int> monthAt(std::string_view text, std::size_t pos) {
  if (pos + 3 > text.size()) return std::nullopt;
  for (std::size_t i = 0; i < kMonths.size(); ++i)
    if (text.substr(pos, 3) == kMonths[i]) return static_cast<int>(i + 1);
  return std::nullopt;
}

// The month is tested before daysInMonth() uses it as an index. The time needs no lower bound,
// because digits() gives no negative value.
bool valid(const CivilTime& t) {
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month) && t.hour <= 23 &&
         t.minute <= 59 && t.second <= 59;
}

// 80 gives 1980, 79 gives 2079.
int fullYear(int twoDigits) { return twoDigits >= kCenturyPivot ? 1900 + twoDigits : 2000 + twoDigits; }

// "DD Mon YY  HH:MM:SS"
std::optional<CivilTime> parseFts(std::string_view text) {
  // The size is tested first, so the fixed positions below stay inside the text.
  if (text.size() != 19 || text[2] != ' ' || text[6] != ' ' || text.substr(9, 2) != "  " || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  const auto day = digits(text, 0, 2), month = monthAt(text, 3), year = digits(text, 7, 2),
             hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (!day || !month || !year || !hour || !minute || !second) return std::nullopt;
  return CivilTime{fullYear(*year), *month, *day, *hour, *minute, *second};
}

// "Www DD Mon YY HH:MM", the day maybe one digit or blank-led.
std::optional<CivilTime> parseSeadog(std::string_view text) {
  if (text.size() < 4 || text[3] != ' ') return std::nullopt;
  // The weekday must be a known name, but it is not compared with the date.
  bool weekday = false;
  for (std::string_view name : kWeekdays) weekday = weekday || text.substr(0, 3) == name;
  if (!weekday) return std::nullopt;
  // In "Mon  5 Jan 87 10:20" `pos` goes from 4 to 6 after the day, 10 after the month and 13 after
  // the year; 13 + 6 is the length, 19.
  std::size_t pos = 4;
  const auto day = dayDigits(text, pos);
  if (!day || pos >= text.size() || text[pos] != ' ') return std::nullopt;
  const auto month = monthAt(text, pos + 1);
  pos += 4;
  if (!month || pos >= text.size() || text[pos] != ' ') return std::nullopt;
  const auto year = digits(text, pos + 1, 2);
  pos += 3;
  if (!year || pos >= text.size() || text[pos] != ' ') return std::nullopt;
  const auto hour = digits(text, pos + 1, 2);
  if (!hour || pos + 3 >= text.size() || text[pos + 3] != ':') return std::nullopt;
  const auto minute = digits(text, pos + 4, 2);
  if (!minute || pos + 6 != text.size()) return std::nullopt;
  return CivilTime{fullYear(*year), *month, *day, *hour, *minute, 0};
}

}  // namespace

std::string formatFtsDate(const CivilTime& when) {
  char text[32];
  // Month 1 gives index 0 and 12 gives 11. Nothing is validated here: 13 wraps round to January.
  const std::string_view month = kMonths[static_cast<std::size_t>((when.month + 11) % 12)];
  std::snprintf(text, sizeof text, "%02d %.3s %02d  %02d:%02d:%02d", when.day % 100, month.data(),
                ((when.year % 100) + 100) % 100, when.hour % 100, when.minute % 100, when.second % 100);
  return text;
}

std::optional<CivilTime> parseFtsDate(std::string_view text) {
  std::optional<CivilTime> when = parseFts(text);
  if (!when) when = parseSeadog(text);
  if (!when || !valid(*when)) return std::nullopt;
  return when;
}

std::int64_t secondsOfCivil(const CivilTime& when) {
  return daysFromCivil(when.year, when.month, when.day) * kSecondsPerDay + when.hour * 3600 + when.minute * 60 +
         when.second;
}

CivilTime civilOfSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t rest = seconds % kSecondsPerDay;
  // Division rounds toward zero, so times before 1970 need this step: -1 leaves day 0 and rest -1,
  // which become day -1 and 86399, or 23:59:59 on 31 December 1969.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  // The inverse of daysFromCivil.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<int>(z - era * 146097);
  // Leap days are taken out before dividing, or the last day of a leap year would fall into the
  // next: day 1460 gives 1459 / 365 = 3, not 4.
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  CivilTime t;
  t.day = doy - (153 * mp + 2) / 5 + 1;
  // Month 0 is March here; 10 and 11 are January and February, which belong to the next civil
  // year, hence the 1 added below.
  t.month = mp < 10 ? mp + 3 : mp - 9;
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

std::string formatTzutc(int minutesEast) {
  const int magnitude = minutesEast < 0 ? -minutesEast : minutesEast;
  char text[16];
  // The sign is written apart from the hours, or -30 would lose it: it gives "-0030". East has no
  // plus sign, so 330 gives "0530".
  std::snprintf(text, sizeof text, "%s%02d%02d", minutesEast < 0 ? "-" : "", magnitude / 60 % 100, magnitude % 60);
  return text;
}

std::optional<int> parseTzutc(std::string_view text) {
  int sign = 1;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  if (text.size() != 4) return std::nullopt;
  const auto hours = digits(text, 0, 2), minutes = digits(text, 2, 2);
  if (!hours || !minutes || *hours > kMaxTzHours || *minutes > 59) return std::nullopt;
  // The sign covers hours and minutes together: "-0530" gives -330. The largest offset accepted is
  // "1459", 899 minutes.
  return sign * (*hours * 60 + *minutes);
}

}  // namespace ftn
