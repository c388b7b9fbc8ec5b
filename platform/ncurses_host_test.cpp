/*
 * Runs a NcursesHost against a pseudo-terminal: tests write key bytes into the master and check
 * what the console reads, or draw through the console and search the bytes that come back. The
 * fixture holds one clock, console and host, and open() attaches the host to the slave device and
 * then to the console. Since drain() empties what has been sent so far, its place before or after
 * a step decides which output a check sees. The expected sequences depend on the terminal type
 * named in each test, so they rest on the terminfo entries installed on the machine.
 */
#include "platform/ncurses_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/fake_clock.h"
#include "platform/testing/screen_pty.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A pty whose slave plays the sysop's terminal; the test types into the master and
// reads back what ncurses drew.
class NcursesHostTest : public ::testing::Test, protected testing::ScreenPty {
 protected:
  void SetUp() override {
    ASSERT_TRUE(opened);
  }
  void TearDown() override {
    host.close();
  }
  void type(const std::string& bytes) { ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // Keys as the console hands them out, collected until `count` arrived or a second passed.
  std::vector<std::uint8_t> readKeys(std::size_t count) {
    std::vector<std::uint8_t> keys;
    // The real clock, not the fixture's fake one, because the bytes cross a real pty. On a timeout
    // the short list goes back and fails the caller's comparison instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (console.keyPressed())
        keys.push_back(console.readKey());
      else
        std::this_thread::sleep_for(5ms);
      // Takes the screen output off the master on each pass, so that a full pty buffer cannot
      // stall the host's writes.
      drain();
    }
    return keys;
  }
  // The console gets the host only after the device has opened; a failed open leaves the console
  // as it was.
  bool open(const char* type = "xterm-256color") {
    if (!host.openDevice(name, type)) return false;
    console.setHost(&host);
    return true;
  }

  // Members are destroyed in reverse order, so the host goes before the console it was given, and
  // the pty in the base class outlives both.
  testing::FakeClock clock;
  Console console{clock};
  NcursesHost host;
};

TEST_F(NcursesHostTest, KeysBecomeBiosKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::uint8_t> keys;
  };
  // An extended key arrives as two bytes, 0 and then its scan code, so Up reads as 0, 48h. The
  // UTF-8 pair C3h A9h becomes the single code page 437 byte 82h.
  const std::vector<Case> cases = {
      {"up", "\x1b[A", {0, 0x48}},
      {"up, keypad mode", "\x1bOA", {0, 0x48}},
      {"left", "\x1b[D", {0, 0x4B}},
      {"home", "\x1b[H", {0, 0x47}},
      {"end, vt220 form", "\x1b[4~", {0, 0x4F}},
      {"page down", "\x1b[6~", {0, 0x51}},
      {"insert", "\x1b[2~", {0, 0x52}},
      {"delete", "\x1b[3~", {0, 0x53}},
      {"F1", "\x1bOP", {0, 0x3B}},
      {"F5", "\x1b[15~", {0, 0x3F}},
      {"F10", "\x1b[21~", {0, 0x44}},
      {"enter", "\r", {0x0D}},
      {"line feed as enter", "\n", {0x0D}},
      {"backspace as DEL", "\x7f", {0x08}},
      {"backspace as BS", "\x08", {0x08}},
      {"plain bytes", "a1 ", {'a', '1', ' '}},
      {"ctrl-c is a key, not a signal", "\x03", {0x03}},
      {"typed e-acute in UTF-8", "\xc3\xa9", {0x82}},
      {"lone escape after the short delay", "\x1b", {0x1B}},
  };
  ASSERT_TRUE(open());
  // One session serves the whole table, so a surplus key from one case turns up in the next and
  // fails it there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    type(c.bytes);
    EXPECT_EQ(readKeys(c.keys.size()), c.keys);
  }
  // readKeys() stops at the expected count, so a surplus key after the last case shows only if it
  // gets time to arrive.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(console.keyPressed()) << "no stray keys left over";
}

TEST_F(NcursesHostTest, BoundSequencesWorkWhereTheTerminalEntryLacksThem) {
  ASSERT_TRUE(open("vt100"));  // no Home, End or PgUp in its entry
  // Both sequences go out in one write and must still be told apart: ESC [5~ gives 0, 49h and ESC
  // [1~ gives 0, 47h.
  type("\x1b[5~\x1b[1~");
  EXPECT_EQ(readKeys(4), (std::vector<std::uint8_t>{0, 0x49, 0, 0x47}));
}

TEST_F(NcursesHostTest, PaintsCp437AsUnicode) {
  ASSERT_TRUE(open());
  drain();
  // DBh, B3h, 01h and FAh must come out as █, │, ☺ and ·; 01h is drawn as a glyph, not sent as a
  // control code.
  console.write("\xDB\xB3\x01\xFA");
  console.present();
  const std::string out = drain();
  EXPECT_NE(out.find("█│☺·"), std::string::npos) << out;
  EXPECT_FALSE(console.dirty());
}

TEST_F(NcursesHostTest, PcColoursBecomeTheTerminalsColours) {
  struct Case {
    const char* terminal;
    std::uint8_t attribute;
    const char* expected;  // SGR sequence ncurses sends before the character
  };
  // Bits 0 to 2 of an attribute are the colour, bit 3 bright, bits 4 to 6 the background and bit 7
  // blink. The PC order swaps red and blue against SGR: 1Eh is background 1, sent as 44, and
  // colour 6 with bright, sent as 93 where sixteen colours exist and as bold plus 33 where only
  // eight do.
  const Case cases[] = {
      {"xterm-256color", 0x1E, "\x1b[93m\x1b[44mX"},    // yellow on blue: bright colour 11
      {"xterm-256color", 0x03, "\x1b[36m\x1b[40mX"},    // cyan
      {"xterm-256color", 0x84, "\x1b[0;5m\x1b[31m\x1b[40mX"},  // blinking red
      {"xterm", 0x1E, "\x1b[0;1m\x1b[33m\x1b[44mX"},   // eight colours: bright is bold
      {"xterm-mono", 0x1E, "\x1b[1m\x1b[7mX"},          // none: bold and reverse
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.terminal << " " << static_cast<int>(c.attribute));
    ASSERT_TRUE(open(c.terminal));
    console.setAttribute(0x07);
    console.clearScreen();
    console.setAttribute(c.attribute);
    console.write("X");
    console.present();
    // This may also hold what the previous close and this open sent, so the sequence is looked for
    // anywhere in it.
    const std::string out = drain();
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    host.close();
  }
}

TEST_F(NcursesHostTest, ColoursFollowTheTerminal) {
  ASSERT_TRUE(open());
  EXPECT_TRUE(host.hasColours());
  host.close();
  ASSERT_TRUE(open("xterm-mono"));
  EXPECT_FALSE(host.hasColours());
}

TEST_F(NcursesHostTest, CloseRestoresTheTerminalSettings) {
  struct termios before {};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  ASSERT_TRUE(open());
  EXPECT_EQ(host.inputDescriptor() >= 0, true);
  struct termios during {};
  ASSERT_EQ(tcgetattr(slave, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << "raw while shown";
  console.write("last words");
  console.present();
  // Removes the picture from the output, so that the drain after close() holds only what closing
  // sent.
  drain();
  host.close();
  host.close();  // twice is harmless
  // ESC [?1049l leaves the alternate screen, which would swap the last picture for the one before
  // it.
  EXPECT_EQ(drain().find("\x1b[?1049l"), std::string::npos) << "the last screen stays up";
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(host.inputDescriptor(), -1);
}

// An end that bypasses `sessionClose` leaves the status line standing: the restore
// must not erase the bottom row, and the cursor stays where the door had it.
TEST_F(NcursesHostTest, CloseLeavesTheBottomRowAndTheCursor) {
  for (const char* type : {"xterm-256color", "xterm", "vt100"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(open(type));
    console.gotoXY(1, 25);
    console.write("status line");
    // Parks the cursor away from the row just written, at column 5 of row 10; the escape sequence
    // puts the row first, hence 10;5.
    console.gotoXY(5, 10);
    console.present();
    drain();
    host.close();
    const std::string out = drain();
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos) << "erases a line";
    EXPECT_EQ(out.find("\x1b[J"), std::string::npos) << "erases the screen's end";
    EXPECT_EQ(out.find("\x1b[2K"), std::string::npos) << "erases a line";
    if (std::string(type) != "vt100") {  // without colours ncurses never erased the row
      EXPECT_TRUE(out.ends_with("\x1b[10;5H")) << "cursor where the door had it";
    }
  }
}

TEST_F(NcursesHostTest, LeavesTheLineDriversSignalsAlone) {
  const int lineSignals[] = {SIGHUP, SIGTERM, SIGPIPE};
  for (int signal : lineSignals) std::signal(signal, SIG_DFL);  // where ncurses would take them
  ASSERT_TRUE(open());
  for (int signal : lineSignals) {
    struct sigaction now {};
    // With a null new action, sigaction only reads the current handler.
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << signal;
  }
}

TEST_F(NcursesHostTest, RefusesWhatIsNotATerminal) {
  // /dev/null can be opened but is no terminal, while the second path cannot be opened at all.
  // Neither failure may leave anything behind that blocks the real open below.
  EXPECT_FALSE(host.openDevice("/dev/null"));
  EXPECT_FALSE(host.openDevice("/nonexistent/tty"));
  EXPECT_FALSE(host.isOpen());
  ASSERT_TRUE(open());
  NcursesHost second;
  EXPECT_FALSE(second.openDevice(name, "xterm")) << "one terminal at a time";
}

}  // namespace
}  // namespace platform
