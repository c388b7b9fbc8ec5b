/*
 * Checks the string routines with tables of inputs and expected texts, chosen around the edges:
 * counts of zero and below, the cut at 255, the two ends of the 32-bit range and text that is not
 * a number. The cases share no state.
 */
#include "doorkit/string_routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace doorkit {
namespace {

TEST(StringRoutinesTest, RepeatAndPadRight) {
  struct Case {
    std::string text;
    std::int16_t count;
    std::string repeated;
    std::string padded;  // padRight(text, count)
  };
  // One count serves both routines: "ab" with 3 is repeated to six characters but padded to a
  // width of three.
  const Case cases[] = {
      {"ab", 3, "ababab", "ab "},
      {"ab", 0, "", "ab"},
      {"ab", -4, "", "ab"},
      {"", 5, "", "     "},
      {"0123456789", 1, "0123456789", "0123456789"},  // never shortened
      {"0123456789", 6, "012345678901234567890123456789012345678901234567890123456789",
       "0123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " x " + std::to_string(c.count));
    EXPECT_EQ(repeatText(c.text, c.count).str(), c.repeated);
    EXPECT_EQ(padRight(c.text, c.count).str(), c.padded);
  }
}

TEST(StringRoutinesTest, ResultsAreCutAt255) {
  // 85 times three characters is exactly 255, so every further repeat must change nothing.
  EXPECT_EQ(repeatText("abc", 200).str(), repeatText("abc", 85).str());
  EXPECT_EQ(repeatText("abc", 200).size(), 255u);
  EXPECT_EQ(repeatText("x", std::numeric_limits<std::int16_t>::max()).size(), 255u);
  EXPECT_EQ(padRight("x", 1000).size(), 255u);
  EXPECT_EQ(padRight("x", 1000).str(), "x" + std::string(254, ' '));
}

TEST(StringRoutinesTest, UpperCaseTouchesOnlyAToZ) {
  // Holds the neighbours of both letter ranges, @ before A, ` before a and { after z, and bytes
  // above 127, which must come back unchanged.
  const std::string mixed = "abz AZ 09 {}`@ \x82\xE1\xFF|q";
  EXPECT_EQ(upperCase(mixed).str(), "ABZ AZ 09 {}`@ \x82\xE1\xFF|Q");
  EXPECT_EQ(upperCase("").str(), "");
}

TEST(StringRoutinesTest, NumberAndTwoDigitText) {
  struct Case {
    std::int32_t value;
    std::string text;
    std::string twoDigits;
  };
  // The zero goes in front of a single character, so -3 stays as it is. The minimum has a
  // magnitude one above the maximum, 2147483648.
  const Case cases[] = {
      {0, "0", "00"},
      {7, "7", "07"},
      {9, "9", "09"},
      {10, "10", "10"},
      {12, "12", "12"},
      {123, "123", "123"},
      {-3, "-3", "-3"},
      {-5, "-5", "-5"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647", "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648", "-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(numberToText(c.value).str(), c.text);
    EXPECT_EQ(twoDigitText(c.value).str(), c.twoDigits);
  }
}

// The grammar's cases are platform::parseNumber's; here only that anything not whole is 0.
TEST(StringRoutinesTest, TextToNumberIsZeroUnlessWhole) {
  struct Case {
    std::string text;
    std::int32_t value;
  };
  // The $ marks hexadecimal, so -$10 is -16. 2147483648 is one past the largest value and
  // $100000000 needs 33 bits; both give 0.
  const Case cases[] = {
      {"38400", 38400},
      {"-$10", -16},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"", 0},
      {"12abc", 0},
      {"2147483648", 0},
      {"$100000000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(textToNumber(c.text), c.value);
  }
}

TEST(StringRoutinesTest, RemoveBlanksOnlyDropsSpaces) {
  EXPECT_EQ(removeBlanks(" 38 400 ").str(), "38400");
  EXPECT_EQ(removeBlanks("a\tb").str(), "a\tb");
  EXPECT_EQ(removeBlanks("    ").str(), "");
  // The blanks come out first, so the parser is given 38400.
  EXPECT_EQ(textToNumber(removeBlanks("38 400")), 38400);
}

}  // namespace
}  // namespace doorkit
