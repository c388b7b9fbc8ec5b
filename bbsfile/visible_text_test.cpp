#include "bbsfile/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace bbsfile {
namespace {

// Blanks added to reach 79 visible characters, per dialect.
TEST(VisibleText, PaddingTableInEveryDialect) {
  struct Case {
    std::string line;
    std::size_t tg, rg, iq;
  };
  const Case cases[] = {
      {"|12ab", 77, 77, 77},
      {"`1Fab", 77, 74, 74},   // backquote codes are TG's alone
      {"`1fab", 74, 74, 74},   // capital hex digits only
      {"`G0ab", 74, 74, 74},
      {"|B3ab", 74, 74, 77},   // IQ's background codes
      {"|B8ab", 74, 74, 74},
      {"|Bab", 75, 75, 75},
      {"|31ab", 77, 74, 74},
      {"|32ab", 74, 74, 74},   // past TG's 31
      {"|24ab", 77, 74, 74},   // past RG's and IQ's 23
      {"|23ab", 77, 77, 77},
      {"ab|07", 77, 77, 77},   // a code at the very end needs only its two characters
      {"ab|0", 75, 75, 75},
      {"ab|", 76, 76, 76},
      {"||07ab", 76, 76, 76},  // a bar that starts no code is text; the next one is looked at afresh
      {"|1|07a", 76, 76, 76},
      {"x", 78, 78, 78},
      {std::string(79, 'w'), 0, 0, 0},
      {std::string(80, 'w'), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const platform::Str255 line(c.line);
    EXPECT_EQ(padLine(line, 79, "TG"), c.line + std::string(c.tg, ' '));
    EXPECT_EQ(padLine(line, 79, "RG"), c.line + std::string(c.rg, ' '));
    EXPECT_EQ(padLine(line, 79, "IQ"), c.line + std::string(c.iq, ' '));
  }
}

TEST(VisibleText, RemovesOnlyTheDialectsCodes) {
  EXPECT_EQ(visibleText("|15Hi `0Athere|B1!", "TG").view(), "Hi there|B1!");
  EXPECT_EQ(visibleText("|15Hi `0Athere|B1!", "RG").view(), "Hi `0Athere|B1!");
  EXPECT_EQ(visibleText("|15Hi `0Athere|B1!", "IQ").view(), "Hi `0Athere!");
  EXPECT_EQ(visibleText("|07|08|09", "RG").view(), "");
  EXPECT_EQ(visibleText("", "TG").view(), "");
}

TEST(VisibleText, EmptyLineStaysEmptyAndPaddingStopsAt255) {
  EXPECT_TRUE(padLine(platform::Str255(""), 79, "TG").empty());

  std::string codes;
  for (int i = 0; i < 80; ++i) codes += "|12";  // 240 characters, none visible
  const platform::Str255 padded = padLine(platform::Str255(codes), 79, "RG");
  EXPECT_EQ(padded.size(), 255u);
  EXPECT_EQ(padded, codes + std::string(15, ' '));

  EXPECT_EQ(padLine(platform::Str255("abc"), 50, "IQ").size(), 50u);
}

}  // namespace
}  // namespace bbsfile
