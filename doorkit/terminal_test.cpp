/*
 * Runs the terminal calls against a console in memory and a fossil that records what is sent, then
 * compares both sides with the error code. The fixture builds a kit from fakes, and open() starts
 * a session and drops the bytes sent so far, so a test sees its own output alone. Colours and
 * cursor moves are table driven, with one named case per test; the text tests loop over cases
 * within one fixture and therefore clean up between them. The last test leaves the session closed
 * and expects no effect but the error code.
 */
#include "doorkit/terminal.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "doorkit/kit_startup.h"
#include "doorkit/session_open_close.h"
#include "platform/console.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_process.h"
#include "platform/testing/recording_fossil.h"

namespace doorkit {
namespace {

using platform::testing::FakeClock;
using platform::testing::FakeProcess;
using platform::testing::RecordingFossil;

// Counts local beeps; the console's transcript leaves BEL out.
class BeepHost final : public platform::ConsoleHost {
 public:
  void present(const platform::Console&) override {}
  void pollKeys(platform::Console&) override {}
  void beep() override { ++beeps; }
  int inputDescriptor() const override { return -1; }
  int beeps = 0;
};

// Takes integers so that a zero byte can stand in the middle, as in the Avatar code for attribute
// 0; a plain literal would be cut there when made into a string.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out.push_back(static_cast<char>(v));
  return out;
}

const std::string kEsc = "\x1B[";

// Gives each test its own session, console and fakes, with kitStartup already run but no session
// open. Tests that need one call open(), and may call it again to start the next case.
class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest() {
    console.setHost(&host);
    setLocalScreenHook(noScreen);  // a local session must not paint the test's terminal
    kitStartup(kit);
  }
  // The hook is set without naming a kit, so it outlives the fixture unless it is taken back here.
  ~TerminalTest() override { setLocalScreenHook(nullptr); }

  static void noScreen() {}

  // A remote session (2400 baud on port 1) unless told otherwise; status row 25
  // narrows the local window to rows 1..23.
  void open(std::uint8_t emulation, std::int32_t baud = 2400) {
    // A baud rate of 0 makes the session local, which the output flag cases use.
    sessionOpen(kit, 1, baud, baud, "Test Caller", "Test Caller", 3600, emulation, 25);
    // Whatever opening the session sent is dropped, so the expected strings hold the tested call's
    // bytes alone.
    fossil.sent.clear();
  }

  // Gives a screen row as text, counted from 1, with the blanks at its end removed. An untouched
  // row is therefore "", and a blank written at the end of a row cannot be told from an empty
  // cell.
  std::string row(int y) const {
    std::string text;
    for (int x = 1; x <= platform::Console::kColumns; ++x) text.push_back(static_cast<char>(console.charAt(x, y)));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // Members are built in the order they are declared: the clock must come before the console that
  // takes it, and the kit last, after everything it is built from.
  FakeClock clock;
  FakeProcess process;
  RecordingFossil fossil;
  BeepHost host;
  platform::Console console{clock};
  Session session;
  Kit kit{session, console, fossil, clock, process};
};

// ---- colour -----------------------------------------------------------------

enum class ColourOp { kAttribute, kForeground, kBackground };

// One colour call with its outcome. What is sent depends on the colour remembered from the step
// before, so a step has its meaning just at its place in the list.
struct ColourStep {
  ColourOp op;
  std::uint8_t value;
  std::string sent;             // bytes to the caller for this step alone
  std::uint8_t localAttribute;  // console attribute afterwards
};

// The steps run in order within one session. The name becomes the test's name and so must be
// unique in the table.
struct ColourCase {
  const char* name;
  std::uint8_t emulation;
  std::vector<ColourStep> steps;
};

// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes of the
// case.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ColourTest : public TerminalTest, public ::testing::WithParamInterface<ColourCase> {};

// Plays the steps one after another, checking bytes, local attribute and error code after each, so
// that the first wrong step is the one reported.
TEST_P(ColourTest, SendsSequenceAndMirrorsAttribute) {
  const ColourCase& c = GetParam();
  open(c.emulation);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const ColourStep& step = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    // Cleared for every step, while the remembered colours stay; that is what makes the short
    // sequences testable.
    fossil.sent.clear();
    // A stale code that no case expects, to prove that a successful call writes kErrNone itself.
    session.errorCode = 99;
    switch (step.op) {
      case ColourOp::kAttribute: setAttribute(kit, step.value); break;
      case ColourOp::kForeground: setForeground(kit, step.value); break;
      case ColourOp::kBackground: setBackground(kit, step.value); break;
    }
    EXPECT_EQ(fossil.sent, step.sent);
    EXPECT_EQ(console.attribute(), step.localAttribute);
    EXPECT_EQ(session.errorCode, kErrNone);
  }
  EXPECT_EQ(row(1), "") << "colour codes must not reach the local screen";
}

// These three helpers keep the table short: the value asked for, the bytes sent, then the
// attribute left on the console.
ColourStep attr(std::uint8_t v, std::string sent, std::uint8_t local) {
  return {ColourOp::kAttribute, v, std::move(sent), local};
}
ColourStep fore(std::uint8_t v, std::string sent, std::uint8_t local) {
  return {ColourOp::kForeground, v, std::move(sent), local};
}
ColourStep back(std::uint8_t v, std::string sent, std::uint8_t local) {
  return {ColourOp::kBackground, v, std::move(sent), local};
}

// Attribute 30 is 16 + 14, so after 14 just the background part goes out. Black from the start has
// no foreground part because 0 is already remembered. After 142, which is 14 with blink, the next
// ANSI colour begins with the reset 0; and repeats the foreground even when it is the same. A new
// background turns 142 into 0x9E and goes on blinking, while setForeground with 14 gives 0x1E and
// ends it. Avatar sends its attribute byte every time.
INSTANTIATE_TEST_SUITE_P(
    Terminal, ColourTest,
    ::testing::Values(
        ColourCase{"AnsiYellowThenBlueBackgroundThenGrey", kAnsi,
                   {attr(14, "\x1B[1;33;40m", 14), attr(30, "\x1B[44m", 30), attr(7, "\x1B[0;40m", 7)}},
        ColourCase{"AnsiBlackFromStartLeavesForegroundOut", kAnsi, {attr(0, "\x1B[40m", 0)}},
        ColourCase{"AnsiBlinkOnThenOff", kAnsi,
                   {attr(7, "\x1B[0;40m", 7), attr(142, "\x1B[1;33;40;5m", 142),
                    attr(14, "\x1B[0;1;33;40m", 14)}},
        ColourCase{"AnsiBlinkSameForegroundTwiceRepeatsForeground", kAnsi,
                   {attr(142, "\x1B[1;33;40;5m", 142), attr(142, "\x1B[0;1;33;40;5m", 142)}},
        ColourCase{"Ansi128FromStart", kAnsi, {attr(128, "\x1B[40;5m", 128)}},
        ColourCase{"Avatar128FromStart", kAvatar, {attr(128, bytes({0x16, 0x01, 0x00, 0x16, 0x02}), 128)}},
        ColourCase{"AvatarBlinkThenSteady", kAvatar,
                   {attr(142, bytes({0x16, 0x01, 0x0E, 0x16, 0x02}), 142),
                    attr(14, bytes({0x16, 0x01, 0x0E}), 14)}},
        ColourCase{"AvatarAlwaysSendsWholeAttribute", kAvatar,
                   {attr(0x1F, bytes({0x16, 0x01, 0x1F}), 0x1F), attr(0x1F, bytes({0x16, 0x01, 0x1F}), 0x1F)}},
        ColourCase{"AnsiBackgroundKeepsForegroundAndForegroundKeepsBackground", kAnsi,
                   {fore(14, "\x1B[1;33;40m", 14), back(1, "\x1B[44m", 0x1E), fore(3, "\x1B[0;36;44m", 0x13)}},
        ColourCase{"AnsiBackgroundKeepsBlinkForegroundEndsIt", kAnsi,
                   {attr(142, "\x1B[1;33;40;5m", 142), back(1, "\x1B[0;1;33;44;5m", 0x9E),
                    fore(14, "\x1B[0;1;33;44m", 0x1E)}},
        ColourCase{"AnsiForegroundWithBlinkBitBlinks", kAnsi,
                   {back(4, "\x1B[41m", 0x40), fore(14 + 128, "\x1B[1;33;41;5m", 0xCE)}},
        ColourCase{"AvatarBackgroundKeepsBlinkForegroundEndsIt", kAvatar,
                   {attr(142, bytes({0x16, 0x01, 0x0E, 0x16, 0x02}), 142),
                    back(1, bytes({0x16, 0x01, 0x1E, 0x16, 0x02}), 0x9E), fore(14, bytes({0x16, 0x01, 0x1E}), 0x1E)}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TerminalTest, RemembersColourSentToCaller) {
  open(kAnsi);
  // 0x9E is 128 + 16 + 14: blink, background 1 and foreground 14. The blink bit is remembered
  // twice, in the foreground and in its own flag.
  setAttribute(kit, 0x9E);
  EXPECT_EQ(session.terminal.currentForeground, 14 + 128);
  EXPECT_EQ(session.terminal.currentBackground, 1);
  EXPECT_TRUE(session.terminal.blink);
  // 0x25 is 2 * 16 + 5 without blink, so both places must lose the bit.
  setAttribute(kit, 0x25);
  EXPECT_EQ(session.terminal.currentForeground, 5);
  EXPECT_EQ(session.terminal.currentBackground, 2);
  EXPECT_FALSE(session.terminal.blink);
}

// The request is a callable, so that one test body serves setAttribute, setForeground and
// setBackground.
struct PlainColourCase {
  const char* name;
  std::uint8_t lock;
  std::function<void(Kit&)> request;
  std::uint8_t localAttribute;
};

void PrintTo(const PlainColourCase& c, std::ostream* os) { *os << c.name; }

class PlainColourTest : public TerminalTest, public ::testing::WithParamInterface<PlainColourCase> {};

// A plain caller gets no bytes and an error code in every case; the lock changes nothing but the
// local attribute.
TEST_P(PlainColourTest, SendsNothingAndLeavesRememberedColours) {
  const PlainColourCase& c = GetParam();
  open(kPlain);
  session.options.plainColourLock = c.lock;
  session.terminal.currentForeground = 2;  // remembered from before; plain never changes it
  // Set by hand to values other than the defaults, so that the half taken from memory shows in the
  // expected attribute.
  session.terminal.currentBackground = 1;
  c.request(kit);
  EXPECT_EQ(fossil.sent, "");
  EXPECT_EQ(session.errorCode, kErrNeedsAnsi);
  EXPECT_EQ(console.attribute(), c.localAttribute);
  EXPECT_EQ(session.terminal.currentForeground, 2);
  EXPECT_EQ(session.terminal.currentBackground, 1);
  EXPECT_FALSE(session.terminal.blink);
}

// With the lock on, the console keeps 0x07. With it off, foreground 12 joins the remembered
// background 1 as 16 + 12 = 0x1C, and background 4 joins the remembered foreground 2 as 64 + 2 =
// 0x42.
INSTANTIATE_TEST_SUITE_P(
    Terminal, PlainColourTest,
    ::testing::Values(
        PlainColourCase{"LockedAttribute", 1, [](Kit& k) { setAttribute(k, 0x9E); }, 0x07},
        PlainColourCase{"LockedForeground", 1, [](Kit& k) { setForeground(k, 12); }, 0x07},
        PlainColourCase{"LockedBackground", 1, [](Kit& k) { setBackground(k, 4); }, 0x07},
        PlainColourCase{"UnlockedAttribute", 0, [](Kit& k) { setAttribute(k, 0x9E); }, 0x9E},
        PlainColourCase{"UnlockedForegroundUsesRememberedBackground", 0,
                        [](Kit& k) { setForeground(k, 12); }, 0x1C},
        PlainColourCase{"UnlockedBackgroundUsesRememberedForeground", 0,
                        [](Kit& k) { setBackground(k, 4); }, 0x42}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- cursor -----------------------------------------------------------------

TEST_F(TerminalTest, PositionCursorInEachEmulation) {
  struct Case {
    std::uint8_t emulation;
    std::string sent;
    int x, y;
    std::uint8_t error;
  };
  // The call passes column 10, row 5, and both sequences carry the row first: 5;10 in ANSI, the
  // bytes 0x05 and 0x0A in Avatar.
  const Case cases[] = {
      {kAnsi, "\x1B[5;10H", 10, 5, kErrNone},
      {kAvatar, bytes({0x16, 0x08, 0x05, 0x0A}), 10, 5, kErrNone},
      {kPlain, "", 3, 2, kErrNeedsAnsi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.emulation));
    open(c.emulation);
    // A start away from both the corner and the target, so the plain case can show that the cursor
    // did not move.
    console.gotoXY(3, 2);
    positionCursor(kit, 10, 5);
    EXPECT_EQ(fossil.sent, c.sent);
    EXPECT_EQ(console.whereX(), c.x);
    EXPECT_EQ(console.whereY(), c.y);
    EXPECT_EQ(session.errorCode, c.error);
    EXPECT_EQ(row(1), "");
  }
}

// From and to are positions of the local cursor; sent is what the caller receives, which need not
// cover the same distance once the local side is clamped.
struct MoveCase {
  const char* name;
  std::uint8_t emulation;
  std::uint8_t count;
  char direction;
  int fromX, fromY;
  std::string sent;
  int toX, toY;
  std::uint8_t error;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveTest : public TerminalTest, public ::testing::WithParamInterface<MoveCase> {};

// The starting position is set after open(), because the window, and with it the rows the console
// accepts, depends on the session.
TEST_P(MoveTest, MovesBothCursors) {
  const MoveCase& c = GetParam();
  open(c.emulation);
  console.gotoXY(c.fromX, c.fromY);
  session.errorCode = 99;
  moveCursor(kit, c.count, c.direction);
  EXPECT_EQ(fossil.sent, c.sent);
  EXPECT_EQ(console.whereX(), c.toX);
  EXPECT_EQ(console.whereY(), c.toY);
  EXPECT_EQ(session.errorCode, c.error);
}

// Avatar has no count in its move codes, so eleven columns are eleven pairs of bytes.
std::string avatarSteps(int code, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += bytes({0x16, code});
  return out;
}

// Column 5 less 11 is clamped to 1 and 60 plus 32 to 80, yet the caller is still sent the full
// count. Count 0 differs by emulation: ANSI sends the number 0, Avatar nothing. The plain check
// comes before the letter is parsed, so a bad direction there reports kErrNeedsAnsi and not
// kErrBadDirection.
INSTANTIATE_TEST_SUITE_P(
    Terminal, MoveTest,
    ::testing::Values(
        MoveCase{"AnsiLeftStopsAtColumnOne", kAnsi, 11, 'l', 5, 4, "\x1B[11D", 1, 4, kErrNone},
        MoveCase{"AvatarLeftStopsAtColumnOne", kAvatar, 11, 'l', 5, 4, avatarSteps(0x05, 11), 1, 4, kErrNone},
        MoveCase{"AnsiLeftWithinLine", kAnsi, 11, 'L', 40, 4, "\x1B[11D", 29, 4, kErrNone},
        MoveCase{"AnsiCountZeroSendsZero", kAnsi, 0, 'R', 7, 3, "\x1B[0C", 7, 3, kErrNone},
        MoveCase{"AvatarCountZeroSendsNothing", kAvatar, 0, 'R', 7, 3, "", 7, 3, kErrNone},
        MoveCase{"AnsiRightClampsAtColumn80", kAnsi, 32, 'r', 60, 3, "\x1B[32C", 80, 3, kErrNone},
        MoveCase{"AvatarRight", kAvatar, 2, 'R', 60, 3, avatarSteps(0x06, 2), 62, 3, kErrNone},
        MoveCase{"AnsiUpClampsAtRowOne", kAnsi, 9, 'u', 1, 4, "\x1B[9A", 1, 1, kErrNone},
        MoveCase{"AvatarUp", kAvatar, 1, 'U', 1, 4, avatarSteps(0x03, 1), 1, 3, kErrNone},
        MoveCase{"AnsiDown", kAnsi, 3, 'd', 1, 4, "\x1B[3B", 1, 7, kErrNone},
        MoveCase{"AvatarDown", kAvatar, 3, 'D', 1, 4, avatarSteps(0x04, 3), 1, 7, kErrNone},
        // Row 25 lies outside the window of rows 1..23, so the local cursor stays.
        MoveCase{"DownPastWindowLeavesLocalCursor", kAnsi, 30, 'D', 1, 20, "\x1B[30B", 1, 20, kErrNone},
        MoveCase{"AnsiBadDirection", kAnsi, 2, 'x', 5, 5, "", 5, 5, kErrBadDirection},
        MoveCase{"AvatarBadDirection", kAvatar, 2, 'x', 5, 5, "", 5, 5, kErrBadDirection},
        MoveCase{"PlainNeedsAnsi", kPlain, 2, 'R', 5, 5, "", 5, 5, kErrNeedsAnsi},
        MoveCase{"PlainBadDirectionStillNeedsAnsi", kPlain, 2, 'x', 5, 5, "", 5, 5, kErrNeedsAnsi}),
    [](const auto& param) { return std::string(param.param.name); });

// No open() here: the local move checks no session, and the console still has its full 25 rows.
TEST_F(TerminalTest, MoveLocalCursorNeedsNoSession) {
  console.gotoXY(10, 10);
  moveLocalCursor(kit, 3, 'r');
  EXPECT_EQ(console.whereX(), 13);
  // A good move leaves the error code alone; a letter that cannot be parsed sets it.
  EXPECT_EQ(session.errorCode, kErrNone);
  moveLocalCursor(kit, 3, '?');
  EXPECT_EQ(console.whereX(), 13);
  EXPECT_EQ(console.whereY(), 10);
  EXPECT_EQ(session.errorCode, kErrBadDirection);
  moveLocalCursor(kit, 200, 'D');  // clamped to row 25, inside the full window
  EXPECT_EQ(console.whereY(), 25);
  EXPECT_EQ(fossil.sent, "");
}

// ---- text -------------------------------------------------------------------

TEST_F(TerminalTest, WriteTextGoesToBothSides) {
  open(kAnsi);
  writeText(kit, "Hi!");
  EXPECT_EQ(fossil.sent, "Hi!");
  EXPECT_EQ(row(1), "Hi!");
  EXPECT_EQ(console.whereX(), 4);
}

TEST_F(TerminalTest, OutputFlagsAndLocalSession) {
  struct Case {
    const char* name;
    std::int32_t baud;
    std::uint8_t echo, remote;
    std::string sent, local;
  };
  // Each row switches off one condition. The local session has remote output on and still sends
  // nothing, which shows that the option alone is not enough.
  const Case cases[] = {
      {"remote", 2400, 1, 1, "ab", "ab"},
      {"local session sends nothing", 0, 1, 1, "", "ab"},
      {"remote output off", 2400, 1, 0, "", "ab"},
      {"local echo off", 2400, 0, 1, "ab", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(kAnsi, c.baud);
    // The cases share one console, so text from the case before must go, and the cursor return to
    // the corner, before row 1 is read.
    console.clearScreen();
    session.options.localEcho = c.echo;
    session.options.remoteOutput = c.remote;
    writeText(kit, "ab");
    EXPECT_EQ(fossil.sent, c.sent);
    EXPECT_EQ(row(1), c.local);
  }
}

TEST_F(TerminalTest, BellReachesCallerAndSoundsLocallyOnlyWithBellFlag) {
  // The session and host are shared by both rounds, hence the new open() and the beep count set
  // back to 0.
  for (const int bell : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(bell));
    open(kAnsi);
    host.beeps = 0;
    session.options.localBell = static_cast<std::uint8_t>(bell);
    writeText(kit, "\ax");
    EXPECT_EQ(fossil.sent, "\ax");
    EXPECT_EQ(host.beeps, bell);
    // The x stands in column 1, so the bell took up no cell on the screen, sounded or not.
    EXPECT_EQ(row(1), "x");
    console.clearScreen();
  }
}

TEST_F(TerminalTest, EraseCharacters) {
  struct Case {
    std::int16_t count;
    std::string sent;
  };
  // For 90, backspaces and blanks use 180 of the 255 characters, which leaves 75 for the way back.
  // Zero and negative counts send nothing.
  const Case cases[] = {
      {3, "\b\b\b   \b\b\b"},
      {90, std::string(90, '\b') + std::string(90, ' ') + std::string(75, '\b')},
      {0, ""},
      {-4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    open(kAnsi);
    console.clearScreen();
    writeText(kit, "abcdef");
    // The text written to give the erase something to work on is not part of the expected bytes.
    fossil.sent.clear();
    eraseCharacters(kit, c.count);
    EXPECT_EQ(fossil.sent, c.sent);
  }
  // Locally, too: three characters gone and the cursor back where they began.
  open(kAnsi);
  console.clearScreen();
  writeText(kit, "abcdef");
  eraseCharacters(kit, 3);
  // The cursor goes from column 7 back to 4, blanks columns 4 to 6 and returns to 4.
  EXPECT_EQ(row(1), "abc");
  EXPECT_EQ(console.whereX(), 4);
}

TEST_F(TerminalTest, WriteLinesCountsLineEnds) {
  struct Case {
    std::int16_t count;
    std::string sent;
    int y;
  };
  // The text is written whatever the count; a negative one adds no line ends, just like zero.
  const Case cases[] = {{0, "hi", 1}, {2, "hi\r\n\r\n", 3}, {-1, "hi", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    open(kAnsi);
    console.clearScreen();
    session.errorCode = kErrNeedsAnsi;  // the check runs even with no line ends
    writeLines(kit, "hi", c.count);
    EXPECT_EQ(fossil.sent, c.sent);
    EXPECT_EQ(row(1), "hi");
    EXPECT_EQ(console.whereY(), c.y);
    // CR LF brings the cursor to column 1; without it the cursor stays behind the two letters, in
    // column 3.
    EXPECT_EQ(console.whereX(), c.count > 0 ? 1 : 3);
    EXPECT_EQ(session.errorCode, kErrNone);
  }
}

TEST_F(TerminalTest, WriteToCallerOnlyKeepsLocalScreenAndRestoresEcho) {
  open(kAnsi);
  writeToCallerOnly(kit, "secret", 1);
  EXPECT_EQ(fossil.sent, "secret\r\n");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(console.whereX(), 1);
  EXPECT_EQ(console.whereY(), 1);
  // Caller-only output is chosen by an argument inside the terminal code, so the option must read
  // the same afterwards.
  EXPECT_TRUE(session.options.localEcho);
  writeText(kit, "seen");
  // The local cursor never left the corner, so echoed text starts on row 1.
  EXPECT_EQ(row(1), "seen");
}

TEST_F(TerminalTest, ClearScreenInEachEmulation) {
  struct Case {
    std::uint8_t emulation;
    std::string sent;
  };
  // Just ANSI has a sequence of its own here; plain and Avatar both get a form feed.
  const Case cases[] = {{kPlain, "\f"}, {kAnsi, "\x1B[2J\x1B[H"}, {kAvatar, "\f"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.emulation));
    open(c.emulation);
    // Fills two rows and moves the cursor off the corner, so that the checks on rows and position
    // cannot pass by themselves.
    writeLines(kit, "old text", 1);
    writeText(kit, "more");
    session.options.localEcho = false;  // the local window is cleared all the same
    fossil.sent.clear();
    clearScreen(kit);
    session.options.localEcho = true;
    EXPECT_EQ(fossil.sent, c.sent);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(console.whereX(), 1);
    EXPECT_EQ(console.whereY(), 1);
    EXPECT_EQ(session.errorCode, kErrNone);
  }
}

// ---- no session ---------------------------------------------------------------

TEST_F(TerminalTest, NothingHappensBeforeTheSessionOpens) {
  // Pairs a name for the failure message with a call. A bad direction and an empty line are
  // included because the session check has to come before either is looked at.
  const std::pair<const char*, std::function<void(Kit&)>> operations[] = {
      {"writeText", [](Kit& k) { writeText(k, "x\a"); }},
      {"writeLines", [](Kit& k) { writeLines(k, "x", 2); }},
      {"writeLines empty", [](Kit& k) { writeLines(k, "", 1); }},
      {"writeToCallerOnly", [](Kit& k) { writeToCallerOnly(k, "x", 1); }},
      {"eraseCharacters", [](Kit& k) { eraseCharacters(k, 3); }},
      {"clearScreen", [](Kit& k) { clearScreen(k); }},
      {"positionCursor", [](Kit& k) { positionCursor(k, 10, 5); }},
      {"setAttribute", [](Kit& k) { setAttribute(k, 0x9E); }},
      {"setForeground", [](Kit& k) { setForeground(k, 14); }},
      {"setBackground", [](Kit& k) { setBackground(k, 1); }},
      {"moveCursor", [](Kit& k) { moveCursor(k, 3, 'R'); }},
      {"moveCursor bad direction", [](Kit& k) { moveCursor(k, 3, 'x'); }},
  };
  // Remote ANSI in every other respect, with the colour lock off.
  session.driver.portNumber = 1;
  session.driver.baudRate = 2400;
  session.caller.emulation = kAnsi;
  session.options.plainColourLock = false;
  console.write("keep");
  // Away from the corner, so that a clear or a cursor move would be noticed.
  console.gotoXY(3, 2);
  const auto screen = console.screenMemory();
  // A copy from before the first operation; a change made by one of them would differ from it from
  // then on.
  const std::vector<std::uint8_t> before(screen.begin(), screen.end());
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    // Set back each time, so that kErrNoSession must come from this operation and not from the one
    // before.
    session.errorCode = kErrNone;
    operation(kit);
    EXPECT_EQ(session.errorCode, kErrNoSession);
    EXPECT_EQ(fossil.sent, "");
    EXPECT_EQ(host.beeps, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(screen.begin(), screen.end()), before);
    EXPECT_EQ(console.whereX(), 3);
    EXPECT_EQ(console.whereY(), 2);
    EXPECT_EQ(console.attribute(), 0x07);
    // The remembered colours must stay as well, or the first colour sent after opening would leave
    // out a part the caller never got.
    EXPECT_EQ(session.terminal.currentForeground, 0);
    EXPECT_FALSE(session.terminal.blink);
    EXPECT_TRUE(session.options.localEcho);
  }
}

}  // namespace
}  // namespace doorkit
