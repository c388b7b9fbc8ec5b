/*
 * Checks the status line cell by cell in the console's screen memory, together with the scrolling
 * window that makes room for it. A typical test changes the session, calls redrawStatusLine and
 * reads back characters, attributes, window and cursor. The redraw compares the wanted row with
 * drawnRow, the row it last drew on, so the outcome of a call depends on the calls before it, and
 * several tests use that on purpose. Columns and rows count from 1 as on the console, while string
 * offsets count from 0.
 */
#include "doorkit/status_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "doorkit/testing/kit_rig.h"
#include "platform/console.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_process.h"
#include "platform/testing/recording_fossil.h"

namespace doorkit {
namespace {

// Attributes hold the background in the high four bits and the foreground in the low four; these
// share background 1. They are written out rather than read from kColourStatusColours, so a change
// to that table fails here.
constexpr std::uint8_t kFill = 0x1B;
constexpr std::uint8_t kLabel = 0x19;
constexpr std::uint8_t kUser = 0x1E;
constexpr std::uint8_t kAliasColour = 0x1F;

// Sets up an open remote session at 2400 baud with its status line on row 25 and a gap of one row,
// but draws nothing: the first redraw is left to the test. Alias and user name are equal, so by
// default only the user name is shown, from column 2.
class StatusLineTest : public ::testing::Test, protected testing::KitRig {
 protected:
  StatusLineTest() {
    session.statusLine.colours = kColourStatusColours;
    session.statusLine.gap = 1;
    session.caller.nodeNumber = 1;
    session.statusLine.row = 25;
    session.open = true;
    session.caller.userName.assign("John Doe");
    session.caller.alias.assign("John Doe");
    session.caller.emulation = kAnsi;
    session.driver.baudRate = 2400;
    session.statusLine.productName.assign("bmFossil Driver Unit");
    session.statusLine.productVersion.assign("1.02");
    session.statusLine.productAuthor.assign("Quennell");
  }

  // Reads characters only. A blank drawn in the wrong colour looks right here and needs
  // attributes() to be noticed.
  std::string row(int y) const {
    std::string out;
    for (int x = 1; x <= 80; ++x) out.push_back(static_cast<char>(console.charAt(x, y)));
    return out;
  }
  std::string cells(int x, int y, int count) const { return row(y).substr(x - 1, count); }
  // Every cell of columns first..last of row y has `attribute`.
  bool attributes(int first, int last, int y, std::uint8_t attribute) const {
    for (int x = first; x <= last; ++x)
      if (console.attributeAt(x, y) != attribute) return false;
    return true;
  }
  // Overwrites in place, so the line keeps its 80 characters as long as the text ends within them.
  static std::string place(std::string line, int column, const std::string& text) {
    line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return line;
  }
  // Labels each row with its own number, which later tells how far the screen has scrolled. No
  // line end is written, so filling row 25 does not scroll.
  void fillScreen() {
    for (int y = 1; y <= 25; ++y) {
      console.gotoXY(1, y);
      console.write("line" + std::to_string(y));
    }
  }

};

TEST_F(StatusLineTest, MainLineElementsColumnsAndColours) {
  session.caller.alias.assign("Sysop");
  session.statusLine.showNode = true;
  redrawStatusLine(kit);

  std::string expected(80, ' ');
  expected = place(expected, 2, "Sysop  ");
  // The alias takes 5 characters and 2 blanks from column 2, so the user name starts at 2 + 7 = 9.
  expected = place(expected, 9, "John Doe");
  // Right-aligned texts start at the end column + 1 - length: 42 + 1 - 5 = 38 here, and 53 + 1 - 4
  // = 50 for the baud rate.
  expected = place(expected, 38, "Node1");
  expected = place(expected, 50, "2400");
  expected = place(expected, 55, "Ansi");
  expected = place(expected, 61, "KP:      TL: ");
  EXPECT_EQ(row(25), expected);

  EXPECT_EQ(console.attributeAt(1, 25), kFill);
  // The two blanks after the alias are written with it and carry its colour, up to column 8.
  EXPECT_TRUE(attributes(2, 8, 25, kAliasColour));
  EXPECT_TRUE(attributes(9, 16, 25, kUser));
  EXPECT_EQ(console.attributeAt(17, 25), kFill);
  EXPECT_TRUE(attributes(38, 42, 25, 0x19));  // node
  EXPECT_TRUE(attributes(44, 47, 25, 0x19));  // multitasker tag, blanks for none
  EXPECT_TRUE(attributes(50, 53, 25, 0x19));  // line figure
  EXPECT_EQ(console.attributeAt(49, 25), kFill);
  EXPECT_TRUE(attributes(55, 58, 25, 0x19));
  EXPECT_TRUE(attributes(61, 73, 25, kLabel));
  EXPECT_TRUE(attributes(74, 80, 25, kFill));
  EXPECT_EQ(session.statusLine.drawnRow, 25);
}

TEST_F(StatusLineTest, NamesAndTags) {
  struct Case {
    const char* label;
    std::string alias;
    std::string userName;
    std::uint8_t multitasker;
    std::uint8_t emulation;
    std::int32_t baud;
    int column;  // where `text` must stand on the status row
    std::string text;
  };
  // Each expected text begins one column early and has a blank at both ends, so a tag that is
  // shifted or too long fails as well. The case with emulation 3 must stay last, because the
  // colour check after the loop reads the row it leaves.
  const Case cases[] = {
      {"alias equal but for case: user name only", "JOHN doe", "John Doe", 0, 1, 2400, 1,
       " John Doe "},
      {"nine-character alias, then the user name at 13", "Nine_Char", "John Doe", 0, 1, 2400, 1,
       " Nine_Char  John Doe "},
      // Multitasker 4 draws no tag, which would cover columns 44 and 45.
      {"alias and name cut at 21", "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0",
       4, 1, 2400, 1, " abcdefghijklmnopqrstu  ABCDEFGHIJKLMNOPQRSTU "},
      {"baud 0 is Local from 49", "x", "x", 0, 1, 0, 48, " Local "},
      {"baud 2400 ends at 53", "x", "x", 0, 1, 2400, 49, " 2400 "},
      {"baud 115200 ends at 53", "x", "x", 0, 1, 115200, 47, " 115200 "},
      {"DESQview", "x", "x", 1, 1, 2400, 43, "   DV "},
      {"OS/2", "x", "x", 2, 1, 2400, 43, " OS/2 "},
      {"Windows", "x", "x", 3, 1, 2400, 43, "  Win "},
      {"multitasker 4 keeps the row fill", "x", "x", 4, 1, 2400, 43, "      "},
      {"plain", "x", "x", 0, 0, 2400, 54, " Mono "},
      {"Avatar", "x", "x", 0, 2, 2400, 54, " Avt0 "},
      {"emulation 3 keeps the row fill", "x", "x", 0, 3, 2400, 54, "      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    session.caller.alias = c.alias;
    session.caller.userName = c.userName;
    session.environment.multitasker = c.multitasker;
    session.caller.emulation = c.emulation;
    session.driver.baudRate = c.baud;
    // Each redraw first fills the whole row, so nothing of the previous case remains beside a
    // shorter text.
    redrawStatusLine(kit);
    EXPECT_EQ(cells(c.column, 25, static_cast<int>(c.text.size())), c.text);
  }
  // The tag columns left alone keep the row fill's colour.
  EXPECT_TRUE(attributes(55, 58, 25, kFill));
}

// A longer number grows to the left: "Node255" has 7 characters and starts at 42 + 1 - 7 = 36.
TEST_F(StatusLineTest, NodeNumberEndsAtColumn42) {
  session.statusLine.showNode = true;
  const struct {
    std::uint8_t node;
    int column;
    std::string text;
  } cases[] = {{1, 38, "Node1"}, {12, 37, "Node12"}, {255, 36, "Node255"}};
  for (const auto& c : cases) {
    session.caller.nodeNumber = c.node;
    redrawStatusLine(kit);
    // Takes one more column on each side, to show that the text neither starts earlier nor runs
    // past column 42.
    EXPECT_EQ(cells(c.column - 1, 25, static_cast<int>(c.text.size()) + 2), " " + c.text + " ");
  }
  session.statusLine.showNode = false;
  redrawStatusLine(kit);
  EXPECT_EQ(cells(30, 25, 13), std::string(13, ' '));
}

TEST_F(StatusLineTest, BottomRowScrollsTheCursorRowOutOfTheWay) {
  fillScreen();
  // Row 25 lies below the window's new last row, 25 - 1 - 1 = 23, so the redraw must scroll before
  // it narrows the window.
  console.gotoXY(7, 25);
  session.statusLine.secondLine = true;
  redrawStatusLine(kit);

  // One LF and one CR LF: everything moved up two rows.
  EXPECT_EQ(cells(1, 1, 5), "line3");
  EXPECT_EQ(cells(1, 23, 6), "line25");
  const platform::Window w = console.window();
  EXPECT_EQ(w.y1, 1);
  EXPECT_EQ(w.y2, 23);
  // The CR LF sent to scroll takes the cursor to column 1; the redraw puts it back to column 7.
  // The row becomes 25 - 2 = 23 and so stays with its text.
  EXPECT_EQ(console.whereX(), 7);
  EXPECT_EQ(console.whereY(), 23);
  // The text has 42 characters and is padded with 38 blanks to cover the row.
  EXPECT_EQ(row(24), std::string(" bmFossil Driver Unit v1.02  by Quennell  ") + std::string(38, ' '));
  EXPECT_TRUE(attributes(1, 80, 24, 0x1B));
  EXPECT_EQ(cells(2, 25, 8), "John Doe");
}

// Row 10 is within the new window of rows 1 to 23, so no line ends are written and the text stays
// where it was.
TEST_F(StatusLineTest, CursorAboveTheNewWindowStaysWithoutScrolling) {
  fillScreen();
  console.gotoXY(4, 10);
  redrawStatusLine(kit);
  EXPECT_EQ(cells(1, 1, 5), "line1");
  EXPECT_EQ(console.whereX(), 4);
  EXPECT_EQ(console.whereY(), 10);
  EXPECT_EQ(console.window().y2, 23);
}

TEST_F(StatusLineTest, SecondStatusLineText) {
  session.statusLine.secondLine = true;
  const struct {
    const char* label;
    std::string version, author, note, text;
  } cases[] = {
      {"version 0.00 leaves out v", "0.00", "Quennell", "", " bmFossil Driver Unit  by Quennell  "},
      {"an empty version still adds v", "", "Quennell", "", " bmFossil Driver Unit v  by Quennell  "},
      {"no author, no by", "1.02", "", "note", " bmFossil Driver Unit v1.02  note"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    session.statusLine.productVersion = c.version;
    session.statusLine.productAuthor = c.author;
    session.statusLine.note = c.note;
    redrawStatusLine(kit);
    // Compares the full row, so leftovers of a longer text from the case before would show.
    EXPECT_EQ(row(24), c.text + std::string(80 - c.text.size(), ' '));
  }
  // Only on row 25 is there room for it.
  console.clearScreen();
  // The second line would go on row 19, directly above the main line, if the redraw did not ask
  // for row 25.
  session.statusLine.row = 20;
  redrawStatusLine(kit);
  EXPECT_EQ(row(19), std::string(80, ' '));
}

TEST_F(StatusLineTest, PlacementByStatusRow) {
  struct Case {
    std::uint8_t statusRow;
    int windowTop, windowBottom;
  };
  // Up to row 10 the window starts two rows below the line, as 10 gives 12 to 25. From row 11 it
  // ends two rows above, as 11 gives 1 to 9. Row 0 gives the full screen and stands last, so that
  // the final drawnRow is 0.
  const Case cases[] = {{1, 3, 25}, {10, 12, 25}, {11, 1, 9}, {20, 1, 18}, {25, 1, 23}, {0, 1, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.statusRow));
    // Taken before the redraw, which overwrites drawnRow with the new row.
    const std::uint8_t previous = session.statusLine.drawnRow;
    // Keeps the cursor above the bottom of each new window, so that no case scrolls the screen.
    console.gotoXY(1, 1);
    session.statusLine.row = c.statusRow;
    redrawStatusLine(kit);
    EXPECT_EQ(console.window().y1, c.windowTop);
    EXPECT_EQ(console.window().y2, c.windowBottom);
    if (c.statusRow != 0) {
      EXPECT_EQ(cells(2, c.statusRow, 8), "John Doe");
    }
    // The previous line's row is blanked in light grey.
    if (previous != 0 && previous != c.statusRow) {
      EXPECT_EQ(row(previous), std::string(80, ' '));
      EXPECT_TRUE(attributes(1, 80, previous, 0x07));
    }
  }
  EXPECT_EQ(session.statusLine.drawnRow, 0);
}

TEST_F(StatusLineTest, RowsOffTheScreenLeaveWindowAndScreenAlone) {
  // A window unlike the full screen, so that a needless reset to rows 1 to 25 would be noticed.
  console.setWindow(1, 2, 80, 20);
  std::array<std::uint8_t, platform::Console::kScreenBytes> copy{};
  std::copy(console.screenMemory().begin(), console.screenMemory().end(), copy.begin());
  // The second pass also blanks the row the first one recorded, 26. That write falls off the
  // screen like the others.
  for (const std::uint8_t statusRow : {std::uint8_t{26}, std::uint8_t{255}}) {
    session.statusLine.row = statusRow;
    redrawStatusLine(kit);
    EXPECT_EQ(console.window().y1, 2);
    EXPECT_EQ(console.window().y2, 20);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), console.screenMemory().begin()));
  }
}

TEST_F(StatusLineTest, DirectTextWrite) {
  console.gotoXY(5, 6);
  const std::uint8_t attribute = console.attribute();
  directTextWrite(kit, 0, 3, "zero column", 0x4F);
  directTextWrite(kit, 3, 0, "zero row", 0x4F);
  EXPECT_EQ(row(3), std::string(80, ' '));
  EXPECT_EQ(row(1), std::string(80, ' '));

  // Columns 78 to 80 take "abc", and "de" goes on in columns 1 and 2 of row 4.
  directTextWrite(kit, 78, 3, "abcde", 0x4F);  // runs on at column 1 of the next row
  EXPECT_EQ(cells(78, 3, 3), "abc");
  EXPECT_EQ(cells(1, 4, 2), "de");
  EXPECT_TRUE(attributes(1, 2, 4, 0x4F));

  directTextWrite(kit, 79, 25, "xyz", 0x4F);  // the rest falls off the screen
  EXPECT_EQ(cells(79, 25, 2), "xy");
  directTextWrite(kit, 1, 200, "off", 0x4F);

  // The text goes straight to screen memory, so the cursor and the console's current attribute
  // must be as they were.
  EXPECT_EQ(console.whereX(), 5);
  EXPECT_EQ(console.whereY(), 6);
  EXPECT_EQ(console.attribute(), attribute);
}

TEST_F(StatusLineTest, RequireOpenSession) {
  session.open = false;
  EXPECT_FALSE(requireOpenSession(kit));
  EXPECT_EQ(session.errorCode, kErrNoSession);
  // A closed session is turned away before any drawing, although the line is still due on row 25.
  EXPECT_EQ(row(25), std::string(80, ' '));

  session.open = true;
  session.errorCode = kErrNoDriver;
  EXPECT_TRUE(requireOpenSession(kit));
  EXPECT_EQ(session.errorCode, kErrNone);
  // This call found drawnRow different from row 25 and so drew the line itself.
  EXPECT_EQ(cells(2, 25, 8), "John Doe");

  // Drawn already: no redraw over what is there now.
  console.pokeCell(2, 25, '#', 0x07);
  EXPECT_TRUE(requireOpenSession(kit));
  EXPECT_EQ(console.charAt(2, 25), '#');

  // A new row moves the line and blanks the old one.
  session.statusLine.row = 1;
  EXPECT_TRUE(requireOpenSession(kit));
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_EQ(cells(2, 1, 8), "John Doe");
  EXPECT_EQ(console.window().y1, 3);
}

}  // namespace
}  // namespace doorkit
