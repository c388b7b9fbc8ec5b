/*
 * Checks the console model through its public calls: cursor and window rules, control bytes,
 * colours, screen memory, the key ring, painting and the transcript. The fixture gives each test a
 * new console on a fake clock, so waits are read from the clock's counters and not timed. Tests
 * that need a host attach a FakeHost, which counts calls and can supply one key. Most screen tests
 * first put the console in a known state, act, then compare cells or the cursor, including cells
 * that must not have changed.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/testing/fake_clock.h"

namespace platform {
namespace {

// Counts what the console asks of its host; hands out scripted keys one poll at a time.
class FakeHost final : public ConsoleHost {
 public:
  void present(const Console&) override { ++presents; }
  void pollKeys(Console& console) override {
    ++polls;
    // Polls count from 1, so the default keyOnPoll of -1 never matches and the host stays silent.
    // The key arrives on that one poll only.
    if (polls == keyOnPoll) console.pushKey(key);
  }
  void beep() override { ++beeps; }
  int inputDescriptor() const override { return -1; }

  int presents = 0;
  int polls = 0;
  int beeps = 0;
  int keyOnPoll = -1;
  std::uint8_t key = 0;
};

// Expected content of one cell after the output; the position does not depend on the window under
// test.
struct Cell {
  int x, y;  // screen coordinates
  char ch;
};

class ConsoleTest : public ::testing::Test {
 protected:
  // Marks every cell so that a stray write anywhere shows up.
  void fillScreen(char mark = '.') {
    for (int y = 1; y <= Console::kRows; ++y)
      for (int x = 1; x <= Console::kColumns; ++x)
        console.pokeCell(x, y, static_cast<std::uint8_t>(mark), 0x07);
  }
  // Reads columns x1 to x2 of one row, both ends included.
  std::string row(int y, int x1, int x2) const {
    std::string text;
    for (int x = x1; x <= x2; ++x) text += static_cast<char>(console.charAt(x, y));
    return text;
  }

  // Declared before the console, which keeps a reference to it: members are built in this order
  // and destroyed in reverse.
  testing::FakeClock clock;
  Console console{clock};
};

// One run of text output: the window, the cursor before and after, and the cells worth checking.
// Cells use screen coordinates while the cursor uses window ones, so window column 1 of {10, 5,
// 20, 10} is screen column 10.
struct OutputCase {
  const char* name;
  Window window;
  int startX, startY;  // window-relative
  std::string bytes;
  int endX, endY;  // window-relative
  std::vector<Cell> cells;
};

TEST_F(ConsoleTest, TextOutputFollowsControlBytesInsideTheWindow) {
  // In the case with rows 5 to 7, A, B and C fill the three rows and the LF after C scrolls: A is
  // lost, B moves to row 5, C to row 6, and row 7 is blank. In the wrap on the last row, drawing c
  // in column 12 already scrolls abc up to row 5, so d lands at (10, 6).
  const std::vector<OutputCase> cases = {
      {"BS stops at the left edge", {10, 5, 20, 10}, 1, 1, "\b\b", 1, 1, {{10, 5, '.'}}},
      {"BS moves left and erases nothing", {10, 5, 20, 10}, 3, 1, "ab\b", 4, 1,
       {{12, 5, 'a'}, {13, 5, 'b'}}},
      {"CR goes to the window's left edge", {10, 5, 20, 10}, 5, 2, "x\r", 1, 2, {{14, 6, 'x'}}},
      {"LF keeps the column", {10, 5, 20, 10}, 4, 2, "\n", 4, 3, {}},
      {"LF on the last row scrolls the window", {10, 5, 20, 7}, 1, 1, "A\r\nB\r\nC\r\n", 1, 3,
       {{10, 5, 'B'}, {10, 6, 'C'}, {10, 7, ' '}, {20, 7, ' '}}},
      {"wrap past the right edge", {10, 5, 12, 7}, 1, 1, "abcd", 2, 2,
       {{10, 5, 'a'}, {12, 5, 'c'}, {10, 6, 'd'}}},
      {"wrap on the last row scrolls", {10, 5, 12, 6}, 1, 2, "abcd", 2, 2,
       {{10, 5, 'a'}, {12, 5, 'c'}, {10, 6, 'd'}, {11, 6, ' '}}},
      {"last cell of the full screen scrolls at once", {1, 1, 80, 25}, 80, 25, "z", 1, 25,
       {{80, 24, 'z'}, {80, 25, ' '}}},
      {"other control bytes are drawn", {1, 1, 80, 25}, 1, 1, std::string("\x1b\x01\t\0", 4), 5, 1,
       {{1, 1, '\x1b'}, {2, 1, '\x01'}, {3, 1, '\t'}, {4, 1, '\0'}}},
      {"BEL draws nothing", {1, 1, 80, 25}, 2, 1, "\a", 2, 1, {{2, 1, '.'}}},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    console.setWindow(1, 1, 80, 25);
    // The cases share one console, so the marks are laid again to wipe what the case before has
    // drawn.
    fillScreen();
    console.setWindow(c.window.x1, c.window.y1, c.window.x2, c.window.y2);
    // Has to follow setWindow(), which puts the cursor at the window's top left.
    console.gotoXY(c.startX, c.startY);
    console.write(c.bytes);
    EXPECT_EQ(console.whereX(), c.endX);
    EXPECT_EQ(console.whereY(), c.endY);
    for (const Cell& cell : c.cells)
      EXPECT_EQ(console.charAt(cell.x, cell.y), static_cast<std::uint8_t>(cell.ch))
          << "at " << cell.x << "," << cell.y;
    // Every cell outside the window must still hold its mark, which catches a scroll or wrap that
    // leaks out. ASSERT stops at the first stray cell instead of reporting hundreds. With a
    // full-screen window there is no such cell.
    for (int y = 1; y <= Console::kRows; ++y)
      for (int x = 1; x <= Console::kColumns; ++x) {
        const bool inside = x >= c.window.x1 && x <= c.window.x2 && y >= c.window.y1 && y <= c.window.y2;
        if (!inside) {
          ASSERT_EQ(console.charAt(x, y), '.') << "outside the window at " << x << "," << y;
        }
      }
  }
}

TEST_F(ConsoleTest, ScrollingBlanksTheNewRowInTheCurrentAttribute) {
  console.setWindow(1, 1, 80, 2);
  console.write("top\r\nbottom");
  // Changed only after both rows are written, so 0x1E in row 2 can come from nothing but the
  // scroll.
  console.setAttribute(0x1E);
  console.write("\n");
  EXPECT_EQ(row(1, 1, 6), "bottom");
  EXPECT_EQ(row(2, 1, 6), "      ");
  EXPECT_EQ(console.attributeAt(1, 2), 0x1E);
  EXPECT_EQ(console.attributeAt(80, 2), 0x1E);
  EXPECT_EQ(console.attributeAt(1, 1), 0x07) << "moved rows keep their own attribute";
}

TEST_F(ConsoleTest, GoToOutsideTheWindowIsIgnored) {
  struct Case {
    int x, y;
    bool moves;
  };
  // The window below is 11 columns by 6 rows, so (11, 6) is the last position taken, and 12 or 7
  // the first refused. INT_MAX would overflow if the window's origin were added before the range
  // check.
  const Case cases[] = {{1, 1, true},   {11, 6, true},       {12, 1, false},     {1, 7, false},
                        {0, 1, false},  {1, 0, false},       {-3, -3, false},    {INT_MAX, 1, false},
                        {1, INT_MAX, false}};
  console.setWindow(10, 5, 20, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    // A known start that no case uses as its target, so a refused move shows as the cursor still
    // at (3, 4).
    console.gotoXY(3, 4);
    console.gotoXY(c.x, c.y);
    EXPECT_EQ(console.whereX(), c.moves ? c.x : 3);
    EXPECT_EQ(console.whereY(), c.moves ? c.y : 4);
  }
  console.gotoXY(11, 6);
  EXPECT_EQ(console.cursorScreenX(), 20);
  EXPECT_EQ(console.cursorScreenY(), 10);
}

TEST_F(ConsoleTest, SetWindowRefusesAnImpossibleRectangle) {
  struct Case {
    int x1, y1, x2, y2;
    bool taken;
  };
  // A window of a single cell is allowed. The refused ones break one rule each: an edge one past
  // the screen, or a start beyond its end.
  const Case cases[] = {{1, 1, 80, 23, true},  {5, 5, 5, 5, true},    {0, 1, 80, 25, false},
                        {1, 0, 80, 25, false}, {1, 1, 81, 25, false}, {1, 1, 80, 26, false},
                        {10, 1, 9, 25, false}, {1, 10, 80, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    // Neither the default window nor a cursor in its corner, so a refused call that still reset
    // either would be noticed.
    console.setWindow(2, 3, 40, 20);
    console.gotoXY(4, 5);
    console.setWindow(c.x1, c.y1, c.x2, c.y2);
    const Window w = console.window();
    if (c.taken) {
      EXPECT_EQ(w.x1, c.x1);
      EXPECT_EQ(w.y2, c.y2);
      EXPECT_EQ(console.cursorScreenX(), c.x1) << "cursor to the top left";
      EXPECT_EQ(console.cursorScreenY(), c.y1);
    } else {
      EXPECT_EQ(w.x1, 2);
      EXPECT_EQ(w.y1, 3);
      EXPECT_EQ(w.x2, 40);
      EXPECT_EQ(w.y2, 20);
      EXPECT_EQ(console.whereX(), 4) << "cursor stays";
      EXPECT_EQ(console.whereY(), 5);
    }
  }
}

TEST_F(ConsoleTest, ClearBlanksOnlyTheWindowInTheCurrentAttribute) {
  fillScreen('#');
  console.setWindow(2, 2, 4, 3);
  // Moves the cursor off the corner, so that its return there is the work of clearScreen().
  console.gotoXY(2, 2);
  console.textColor(14);
  console.textBackground(1);
  console.clearScreen();
  EXPECT_EQ(console.whereX(), 1);
  EXPECT_EQ(console.whereY(), 1);
  // Covers the window and a border one cell wide around it, where the old '#' and 0x07 must
  // remain. Inside, colour 14 on background 1 makes 0x1E.
  for (int y = 1; y <= 4; ++y)
    for (int x = 1; x <= 5; ++x) {
      const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 3;
      EXPECT_EQ(console.charAt(x, y), inside ? ' ' : '#') << x << "," << y;
      EXPECT_EQ(console.attributeAt(x, y), inside ? 0x1E : 0x07) << x << "," << y;
    }
}

TEST_F(ConsoleTest, ColourCallsSetTheirBitsOnly) {
  struct Case {
    const char* name;
    std::uint8_t before;
    bool foreground;
    int colour;
    std::uint8_t after;
  };
  // Traced through the masks: 0x9F & 0x70 leaves 0x10, and 14 makes it 0x1E. For the background,
  // 0x8E & 0x8F stays 0x8E, and 4 shifted left by four bits makes it 0xCE.
  const Case cases[] = {
      {"text colour clears blink, keeps background", 0x9F, true, 14, 0x1E},
      {"text colour sets all four foreground bits", 0x07, true, 8, 0x08},
      {"text background keeps blink and foreground", 0x8E, false, 4, 0xCE},
      {"text background replaces the old background", 0x7F, false, 0, 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.setAttribute(c.before);
    if (c.foreground)
      console.textColor(c.colour);
    else
      console.textBackground(c.colour);
    EXPECT_EQ(console.attribute(), c.after);
  }
}

TEST_F(ConsoleTest, ScreenMemoryHoldsCharacterThenAttributePerCell) {
  console.pokeCell(3, 2, 'Q', 0x1F);
  console.pokeCell(80, 25, 'Z', 0x4E);
  const auto memory = console.screenMemory();
  // Cell (3, 2) starts at byte (80 + 2) * 2 = 164. The last cell takes bytes 3998 and 3999 of the
  // 4,000.
  EXPECT_EQ(memory[((2 - 1) * 80 + (3 - 1)) * 2], 'Q');
  EXPECT_EQ(memory[((2 - 1) * 80 + (3 - 1)) * 2 + 1], 0x1F);
  EXPECT_EQ(memory[3998], 'Z');
  EXPECT_EQ(memory[3999], 0x4E);
}

TEST_F(ConsoleTest, PokeCellDropsCellsOutsideTheScreen) {
  struct Case {
    int x, y;
  };
  const Case cases[] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-1, -1}, {81, 25}, {INT_MIN, INT_MAX}};
  const auto before = console.screenMemory();
  // screenMemory() is a view of the live cells, so a copy is needed to compare against later.
  const std::vector<std::uint8_t> snapshot(before.begin(), before.end());
  for (const Case& c : cases) console.pokeCell(c.x, c.y, 'X', 0x4F);
  const auto after = console.screenMemory();
  EXPECT_EQ(std::vector<std::uint8_t>(after.begin(), after.end()), snapshot);
  // Reads outside the screen give 0, not the content of some other cell.
  EXPECT_EQ(console.charAt(0, 1), 0);
  EXPECT_EQ(console.attributeAt(81, 1), 0);
}

TEST_F(ConsoleTest, KeyRingReadsExtendedKeysAsZeroThenScanCode) {
  console.pushKey('a');
  console.pushExtendedKey(0x48);
  console.pushKey('\r');
  // The extended key takes two places in the ring and keeps its turn between the plain keys.
  const std::vector<std::uint8_t> expected = {'a', 0, 0x48, '\r'};
  std::vector<std::uint8_t> read;
  while (console.keyPressed()) read.push_back(console.readKey());
  EXPECT_EQ(read, expected);
  EXPECT_EQ(console.readKey(), 0) << "without a host nothing can come; no wait";
}

TEST_F(ConsoleTest, FullKeyRingDropsNewKeysAndNeverHalfAnExtendedKey) {
  // The ring holds 63 keys, so 62 leave room for a plain key but not for a pair. Had half the pair
  // gone in, a 0 would show up between the last k and the l.
  for (int i = 0; i < 62; ++i) console.pushKey('k');
  console.pushExtendedKey(0x50);  // one slot left: both bytes are dropped
  console.pushKey('l');           // fills the ring
  console.pushKey('m');           // dropped
  std::string read;
  while (console.keyPressed()) read += static_cast<char>(console.readKey());
  EXPECT_EQ(read, std::string(62, 'k') + "l");
}

TEST_F(ConsoleTest, ReadKeyWaitsOnTheHostAndPaintsFirst) {
  FakeHost host;
  // The first two polls find nothing and are each followed by a 10 ms sleep; the third brings the
  // key and ends the wait without one.
  host.keyOnPoll = 3;
  host.key = 'y';
  console.setHost(&host);
  console.write("prompt");
  EXPECT_EQ(console.readKey(), 'y');
  EXPECT_EQ(host.polls, 3);
  EXPECT_EQ(host.presents, 1) << "painted once, not on every idle pass";
  EXPECT_EQ(clock.sleptMs, 20) << "10 ms between the two empty polls";
}

TEST_F(ConsoleTest, PresentPaintsOnlyWhatChangedAndBellBeeps) {
  FakeHost host;
  console.setHost(&host);
  // setHost() marks the screen as changed, so the first call paints; the second finds nothing new.
  console.present();
  console.present();
  EXPECT_EQ(host.presents, 1);
  console.gotoXY(5, 5);
  // The beep reaches the host during the write itself, with no paint needed.
  console.write('\a');
  EXPECT_EQ(host.beeps, 1);
  console.delay(50);
  EXPECT_EQ(host.presents, 2);
  EXPECT_EQ(clock.sleptMs, 50);
}

// A stream of keys asks keyPressed() on every pass; repainting all 2,000 cells each time
// held a caller's burst to a few thousand keys a second.
TEST_F(ConsoleTest, KeyPressedPaintsAtMostOncePerIntervalButEveryWaitPaints) {
  FakeHost host;
  console.setHost(&host);
  // The test does not move the clock between passes. The first one paints because the last paint
  // time starts far in the past.
  for (int pass = 0; pass < 50; ++pass) {
    console.write('k');
    console.keyPressed();
  }
  EXPECT_EQ(host.presents, 1) << "the first pass paints, the rest fall inside the interval";
  // Exactly the interval is enough, since the check is for at least that many milliseconds. What
  // is painted then is the output left over from the loop.
  clock.nowMs += Console::kBusyPaintMs;
  console.keyPressed();
  EXPECT_EQ(host.presents, 2) << "a change waiting at the end of the interval is painted";
  console.write('k');
  // No time has passed since the last paint, so this shows that present() does not heed the
  // interval.
  console.present();
  EXPECT_EQ(host.presents, 3) << "an idle pass paints at once";
  console.write('k');
  console.delay(10);
  EXPECT_EQ(host.presents, 4) << "so does a delay";
}

TEST_F(ConsoleTest, TranscriptIsPlainTextWithLfLineEnds) {
  // BEL and BS are left out without a trace: BS does not take back the e before it, so "usage"
  // stays whole.
  console.write("\r\nbanner\r\n\r\nusage\a\b line");
  EXPECT_EQ(console.transcript(), "\nbanner\n\nusage line");
  // Switching off stops the recording but keeps what was already collected.
  console.setTranscript(false);
  console.write("later\r\n");
  EXPECT_EQ(console.transcript(), "\nbanner\n\nusage line");
}

}  // namespace
}  // namespace platform
