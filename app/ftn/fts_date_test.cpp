/*
 * Pins the date, seconds and TZUTC conversions to fixed texts and numbers. Formatting and parsing
 * are checked apart, each against literals, so an error shared by both directions can't cancel
 * out. The seconds pair has two literal values as well as round trips for the same reason.
 */
#include "ftn/fts_date.h"

#include <gtest/gtest.h>

namespace ftn {
namespace {

TEST(FtsDate, FormatsTheStoredMessageForm) {
  EXPECT_EQ(formatFtsDate({2026, 12, 26, 14, 5, 9}), "26 Dec 26  14:05:09");
  EXPECT_EQ(formatFtsDate({1999, 1, 3, 0, 0, 0}), "03 Jan 99  00:00:00");
}

TEST(FtsDate, ParsesBothFormsAndRefusesBrokenOnes) {
  struct Case {
    std::string_view text;
    std::optional<CivilTime> expected;
  };
  // Near misses matter here: one blank instead of two before the time, a lower-case month or an
  // unknown weekday is refused, while the SEAdog form takes a day below 10 with or without its
  // padding blank.
  const Case cases[] = {
      {"26 Dec 26  14:05:09", CivilTime{2026, 12, 26, 14, 5, 9}},
      {"01 Jan 80  00:00:00", CivilTime{1980, 1, 1, 0, 0, 0}},
      {"29 Feb 24  23:59:59", CivilTime{2024, 2, 29, 23, 59, 59}},
      {"Sat 26 Dec 26 14:05", CivilTime{2026, 12, 26, 14, 5, 0}},
      {"Mon  4 Jan 27 08:30", CivilTime{2027, 1, 4, 8, 30, 0}},
      {"Mon 4 Jan 27 08:30", CivilTime{2027, 1, 4, 8, 30, 0}},
      {"29 Feb 25  12:00:00", std::nullopt},  // not a leap year
      {"32 Dec 26  14:05:09", std::nullopt},
      {"26 dec 26  14:05:09", std::nullopt},
      {"26 Dec 26 14:05:09", std::nullopt},
      {"26 Dec 26  24:00:00", std::nullopt},
      {"26 Dec 26  14:60:00", std::nullopt},
      {"26 Dec 26  14:05:0", std::nullopt},
      {"26 Dec 26  14:05:09x", std::nullopt},
      {"", std::nullopt},
      {"Xyz 26 Dec 26 14:05", std::nullopt},
      {"Sat 26 Dec 26 14:05:00", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseFtsDate(c.text), c.expected) << c.text;
}

TEST(FtsDate, SecondsRoundTripAcrossLeapDaysAndCenturies) {
  EXPECT_EQ(secondsOfCivil({1970, 1, 1, 0, 0, 0}), 0);
  EXPECT_EQ(secondsOfCivil({2026, 12, 26, 14, 5, 9}), 1798293909);
  // 2000 is a leap year by the 400-year rule and 2100 is not, so its 1 March follows 28 February.
  // The 1969 moment gives negative seconds, where division that rounds toward zero would land on
  // the wrong day.
  for (const CivilTime t : {CivilTime{2000, 2, 29, 12, 0, 1}, CivilTime{1999, 12, 31, 23, 59, 59},
                            CivilTime{2100, 3, 1, 0, 0, 0}, CivilTime{1969, 7, 20, 20, 17, 40}})
    EXPECT_EQ(civilOfSeconds(secondsOfCivil(t)), t) << t.year;
}

TEST(FtsDate, TzutcAsFts4008WritesIt) {
  EXPECT_EQ(formatTzutc(60), "0100");
  EXPECT_EQ(formatTzutc(-300), "-0500");
  EXPECT_EQ(formatTzutc(0), "0000");
  EXPECT_EQ(formatTzutc(330), "0530");
  // The sign covers hours and minutes together: -570 is -(9 * 60 + 30).
  EXPECT_EQ(formatTzutc(-570), "-0930");
  EXPECT_EQ(parseTzutc("0100"), 60);
  EXPECT_EQ(parseTzutc("+0100"), 60);
  EXPECT_EQ(parseTzutc("-0930"), -570);
  for (std::string_view bad : {"", "100", "01000", "1500", "0160", "ab00", "--0100", "0100 "})
    EXPECT_EQ(parseTzutc(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace ftn
