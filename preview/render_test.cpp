/*
 * Checks how the bytes of a display file become cells, colours and a cursor position. The tests
 * pass short files to renderDisplayFile and give the resulting Screen to expectRuns, which
 * compares stretches of cells by character and colouring. Cells that no run names go unchecked.
 * Each render starts on a fresh screen in light grey on black, which is why text before the first
 * code is expected as 7 on 0.
 */
#include "preview/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace preview {
namespace {

// A run of cells on one row, all in one colouring.
struct CellRun {
  int column;  // 1-based
  std::string text;
  int foreground;
  int background;
  bool blink;
};

// Rows and columns count from 1 here and are turned into the 0-based indices of Screen. Neither is
// checked against the screen, so a run has to end by column 80 and its row has to exist.
void expectRuns(const Screen& screen, int row, const std::vector<CellRun>& runs) {
  for (const CellRun& run : runs) {
    for (std::size_t i = 0; i < run.text.size(); ++i) {
      const int column = run.column + static_cast<int>(i);
      const Cell& cell = screen.row(row - 1)[static_cast<std::size_t>(column - 1)];
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      EXPECT_EQ(cell.character, static_cast<std::uint8_t>(run.text[i]));
      EXPECT_EQ(foregroundOf(cell.attribute), run.foreground);
      EXPECT_EQ(backgroundOf(cell.attribute), run.background);
      EXPECT_EQ(blinkOf(cell.attribute), run.blink);
    }
  }
}

// Each dialect's codes change the colours; the codes of the other dialects are text.
TEST(RenderTest, DialectCodesColourTheCellsAndOtherCodesStayText) {
  struct Case {
    const char* name;
    const char* bbsType;
    std::string line;
    std::vector<CellRun> runs;
  };
  // |14 and |17 are codes in all three pipe dialects, `1F and |25 only in TG, and |B3 only in IQ.
  // A code that is obeyed takes no column, while one that is text takes three. Under IQ,
  // "b`1Fc|25d" therefore fills columns 2 to 10 and the "e" lands in column 11.
  const std::string mixed = "|14a|17b`1Fc|25d|B3e";
  // In TG, `9E is attribute 9Eh: foreground 14, background 1 and the blink bit. |28 is background
  // 4 with blink, as |24..|31 repeat the eight backgrounds blinking. In AN, the ":" in
  // "31;7;38:5:1" voids the whole sequence, the 31 included, so "x" stays grey; in "31;7" only the
  // unknown 7 is passed over, so "y" turns red.
  const Case cases[] = {
      {"TG: backquote attribute, blinking background; |B is text", "TG", mixed,
       {{1, "a", 14, 0, false}, {2, "b", 14, 1, false}, {3, "c", 15, 1, false}, {4, "d", 15, 1, true},
        {5, "|B3e", 15, 1, true}}},
      {"RG: only |00..|23", "RG", mixed,
       {{1, "a", 14, 0, false}, {2, "b`1Fc|25d|B3e", 14, 1, false}}},
      {"IQ: |B sets the background; backquote and |24.. are text", "IQ", mixed,
       {{1, "a", 14, 0, false}, {2, "b`1Fc|25d", 14, 1, false}, {11, "e", 14, 3, false}}},
      {"TG: a background digit of 8..F blinks, foreground digit A..F bright", "TG", "`9Ex`F0y`07z",
       {{1, "x", 14, 1, true}, {2, "y", 0, 7, true}, {3, "z", 7, 0, false}}},
      {"TG: |16.. ends the blink, a foreground keeps it", "TG", "|28a|03b|16c",
       {{1, "a", 7, 4, true}, {2, "b", 3, 4, true}, {3, "c", 3, 0, false}}},
      {"TG: |32, lower-case hex and a code cut at the end are text", "TG", "|32`1fz|3",
       {{1, "|32`1fz|3", 7, 0, false}}},
      {"RG and IQ: |24 is text, |23 the last background", "RG", "|24|23x",
       {{1, "|24", 7, 0, false}, {4, "x", 7, 7, false}}},
      {"IQ: |B8 and |b3 are text", "IQ", "|B8|b3",
       {{1, "|B8|b3", 7, 0, false}}},
      {"a code at the very end still counts", "IQ", "x|B4",
       {{1, "x", 7, 0, false}, {2, " ", 7, 0, false}}},
      {"AN: pipe codes are text", "AN", "|14a|B3b", {{1, "|14a|B3b", 7, 0, false}}},
      {"AN: bold is the bright half, set before or after the colour", "AN",
       "\x1B[1;33ma\x1B[31;1mb\x1B[0;34mc\x1B[22md\x1B[94me",
       {{1, "a", 14, 0, false}, {2, "b", 12, 0, false}, {3, "c", 1, 0, false}, {4, "d", 1, 0, false},
        {5, "e", 9, 0, false}}},
      {"AN: a colour keeps the other one and bold; 0 and an empty list reset", "AN",
       "\x1B[44;1ma\x1B[32mb\x1B[0mc\x1B[45;5md\x1B[me\x1B[41;25;39mf\x1B[49mg",
       {{1, "a", 15, 1, false}, {2, "b", 10, 1, false}, {3, "c", 7, 0, false}, {4, "d", 7, 5, true},
        {5, "e", 7, 0, false}, {6, "f", 7, 4, false}, {7, "g", 7, 0, false}}},
      {"AN: other sequences are consumed; unknown parameters change nothing", "AN",
       "\x1B[2J\x1B[1;1H\x1B[?25h\x1B[31;7;38:5:1mx\x1B[31;7my",
       {{1, "x", 7, 0, false}, {2, "y", 4, 0, false}}},
      {"AN: an unfinished sequence is text", "AN", "\x1B[31", {{1, "\x1B[31", 7, 0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Screen screen = renderDisplayFile(c.line, c.bbsType);
    expectRuns(screen, 1, c.runs);
  }
}

// The door's banner in the file's head uses "|" codes that every dialect shares.
TEST(RenderTest, BannerColoursAreTheSameInEveryDialect) {
  // Without the codes, "wall" and its twelve blanks fill columns 1 to 16, so the "W" lands in
  // column 17.
  const std::string head = "|11wall            |08W|07a|15LLTAG 1.01 |11- |15the\r\n";
  // AN is not in the list because pipe codes are text there.
  for (const char* type : {"TG", "RG", "IQ"}) {
    SCOPED_TRACE(type);
    const Screen screen = renderDisplayFile(head, type);
    expectRuns(screen, 1, {{1, "wall", 11, 0, false}, {17, "W", 8, 0, false}, {18, "a", 7, 0, false},
                           {19, "LLTAG 1.01 ", 15, 0, false}, {30, "- ", 11, 0, false}, {32, "the", 15, 0, false}});
  }
}

TEST(RenderTest, LineEndsWrapTabsAndTheEndOfFile) {
  struct Case {
    const char* name;
    std::string bytes;
    int cursorRow;  // 0-based history row
    int cursorColumn;
    std::vector<std::pair<int, CellRun>> rows;  // 1-based row, run
  };
  const std::string eighty(80, 'w');
  // The 80th "w" already moves the cursor to row 1, so the CR LF takes it on to row 2, where the
  // "x" goes. In the TAB case "b" lands at 0-based column 8, the two tabs lead from 9 to 16 and
  // 24, and "c" leaves the cursor at 25. The ESC in the last case is drawn because the TG dialect
  // reads no control sequences.
  const Case cases[] = {
      {"CR LF ends a line", "ab\r\ncd", 1, 2, {{1, {1, "ab", 7, 0, false}}, {2, {1, "cd", 7, 0, false}}}},
      {"LF alone keeps the column", "ab\ncd", 1, 4, {{2, {1, "  cd", 7, 0, false}}}},
      {"CR alone overwrites", "abc\rX", 0, 1, {{1, {1, "Xbc", 7, 0, false}}}},
      {"column 80 wraps at once, so CR LF after it leaves an empty row", eighty + "\r\nx", 2, 1,
       {{1, {80, "w", 7, 0, false}}, {2, {1, " ", 7, 0, false}}, {3, {1, "x", 7, 0, false}}}},
      {"TAB goes to the next stop of 8", "a\tb\t\tc", 0, 25,
       {{1, {1, "a       b               c", 7, 0, false}}}},
      {"1Ah ends the file", "ab\x1A|14cd", 0, 2, {{1, {1, "ab  ", 7, 0, false}}}},
      {"control and high bytes are glyphs", "\x01\x1B\xDB\xB0", 0, 4,
       {{1, {1, "\x01\x1B\xDB\xB0", 7, 0, false}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Screen screen = renderDisplayFile(c.bytes, "TG");
    EXPECT_EQ(screen.cursorRow(), c.cursorRow);
    EXPECT_EQ(screen.cursorColumn(), c.cursorColumn);
    for (const auto& [row, run] : c.rows) expectRuns(screen, row, {run});
  }
}

// The attribute belongs to the screen and not to a row, so neither CR nor LF resets it: red on
// red, set before "ab", still holds for "cd".
TEST(RenderTest, ColoursCarryOverLineEnds) {
  const Screen screen = renderDisplayFile("|12|20ab\r\ncd", "RG");
  expectRuns(screen, 2, {{1, "cd", 12, 4, false}});
}

// A terminal of 25 rows keeps the last 25; the history keeps them all.
TEST(RenderTest, WindowIsTheLast25Rows) {
  std::string bytes;
  for (int line = 1; line <= 30; ++line) bytes += "line " + std::to_string(line) + "\r\n";
  const Screen screen = renderDisplayFile(bytes, "TG");
  EXPECT_EQ(screen.rowCount(), 31);  // the cursor waits on a new row
  EXPECT_EQ(screen.windowTop(), 6);
  expectRuns(screen, 7, {{1, "line 7", 7, 0, false}});

  // With fewer than 25 rows the top stays at 0 instead of going negative.
  const Screen shortFile = renderDisplayFile("one\r\ntwo", "TG");
  EXPECT_EQ(shortFile.windowTop(), 0);
}

}  // namespace
}  // namespace preview
