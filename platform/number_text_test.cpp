#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace platform {
namespace {

struct NumberCase {
  std::string_view text;
  std::optional<std::int32_t> value;  // none: not a whole number
};

TEST(ParseNumber, WholeSignedDecimalOrHexPatternOnly) {
  const NumberCase cases[] = {
      {"0", 0},
      {"65", 65},
      {"38400", 38400},
      {"007", 7},
      {" 65", 65},
      {"  42", 42},
      {"+65", 65},
      {"-65", -65},
      {"+17", 17},
      {"-17", -17},
      {"100000", 100000},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"$41", 65},
      {" $41", 65},
      {"+$41", 65},
      {"-$10", -16},
      {"$1F", 31},
      {"$ff", 255},
      {"$000000041", 65},  // leading zeros need no bits
      {"$7FFFFFFF", INT32_MAX},
      {"$FFFFFFFF", -1},  // a 32-bit pattern, not a magnitude
      {"$80000000", INT32_MIN},
      // Nothing to read.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"$", std::nullopt},
      {"-$", std::nullopt},
      // Only 20h counts as a blank, and only before the number.
      {"65\t", std::nullopt},
      {"\t65", std::nullopt},
      {"\t5", std::nullopt},
      {"65 ", std::nullopt},
      {"12 ", std::nullopt},
      {"6 5", std::nullopt},
      {"38 400", std::nullopt},
      {"- 5", std::nullopt},
      // Characters outside the grammar.
      {"65a", std::nullopt},
      {"12abc", std::nullopt},
      {"1.5", std::nullopt},
      {"1F", std::nullopt},  // hex digits without "$"
      {"$4G", std::nullopt},
      {"$1G", std::nullopt},
      {"0x41", std::nullopt},
      {"$-41", std::nullopt},
      {"+-5", std::nullopt},
      // Too large.
      {"$100000000", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(parseNumber(c.text), c.value) << "[" << c.text << "]";
}

}  // namespace
}  // namespace platform
