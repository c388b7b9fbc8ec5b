// The harness itself, run around /bin/sh: if these fail, the door tests say nothing.

#include "tests/e2e/door_run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace e2e {
namespace {

// Google Test builds a new fixture for each test, so every test starts with its own DoorRun and
// scratch directory. The shell takes the door's place, and each "-c" script acts out what a door
// would do.
class HarnessTest : public ::testing::Test {
 protected:
  DoorRun run{"/bin/sh"};
};

TEST_F(HarnessTest, ConsoleIsAnEightyByTwentyFivePtyAndItsColoursReadAsPcColours) {
  // ESC[90m is bright black (PC 8); ESC[34;43m is blue on yellow, PC 1 on PC 6.
  ASSERT_TRUE(run.start({"-c",
                         "stty size <\"$DOORKIT_CONSOLE\" >\"$DOORKIT_CONSOLE\"; "
                         "printf '\\033[90mW\\033[34;43mx\\033[0m \\342\\226\\221 %s\\r\\n' \"$TERM\" "
                         ">\"$DOORKIT_CONSOLE\"; exit 7"}));
  ASSERT_TRUE(run.console().waitForText("xterm-256color", kDoorTimeout));
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), 7);
  // stty prints rows before columns, so 80x25 reads "25 80".
  EXPECT_EQ(run.console().rowText(1), "25 80");
  EXPECT_EQ(run.console().rowText(2), "Wx \u2591 xterm-256color");
  // The octal bytes 342 226 221 are one UTF-8 character and must fill one cell: W, x and a blank
  // take columns 1 to 3, the shade column 4, and after another blank "xterm" starts at column 6.
  EXPECT_EQ(run.console().charAt(2, 4), U'\u2591');
  EXPECT_EQ(run.console().foreground(2, 1).pc, 8);
  EXPECT_EQ(run.console().foreground(2, 2).pc, 1);
  EXPECT_EQ(run.console().background(2, 2).pc, 6);
  EXPECT_TRUE(run.console().background(2, 1).isDefault);
  EXPECT_EQ(run.console().findColumn(2, "xterm"), 6);
  EXPECT_EQ(run.stderrText(), "");
}

TEST_F(HarnessTest, CallerLineCarriesBytesBothWaysAndStderrIsKeptApart) {
  ASSERT_TRUE(run.start({"-c", "printf 'hello\\r\\n'; read answer; printf 'got %s\\n' \"$answer\"; "
                               "printf 'oops\\n' >&2; exit 3"}));
  ASSERT_TRUE(run.waitForReceived("hello\r\n", kDoorTimeout));
  run.send("yes\n");
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), 3);
  // The caller's "yes" is missing here because a socket pair does not echo as a terminal would.
  EXPECT_EQ(run.received(), "hello\r\ngot yes\n");
  EXPECT_EQ(run.stderrText(), "oops\n");
  EXPECT_EQ(run.caller().rowText(1), "hello");
}

// cat ends only at end of file, and the "eof" printed after it must still arrive, so on a socket
// hangUp() may end the caller's sending but not the receiving.
TEST_F(HarnessTest, HangUpOnASocketGivesEndOfFile) {
  ASSERT_TRUE(run.start({"-c", "cat >/dev/null; printf 'eof'"}));
  run.hangUp();
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_EQ(run.received(), "eof");
}

TEST_F(HarnessTest, PtyLineIsTheControllingTerminalAndClosingItHangsUp) {
  DoorRun::Options options;
  options.line = CallerLine::kPty;
  ASSERT_TRUE(run.start({"-c", "trap 'exit 9' HUP; test -t 0 && tty >/dev/null && printf 'tty\\r\\n'; "
                               "while :; do sleep 0.05; done"},
                        options));
  // "tty" is printed after the trap is set, so waiting for it keeps the hang-up from coming too
  // early. Without the trap the exit code would be 129 (128 + SIGHUP), not 9.
  ASSERT_TRUE(run.waitForReceived("tty", kDoorTimeout));
  run.hangUp();
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), 9);
}

TEST_F(HarnessTest, WithoutConsoleTheEnvironmentIsClean) {
  DoorRun::Options options;
  options.console = false;
  options.line = CallerLine::kDevNull;
  options.environment["EXTRA"] = "1";
  // Standard output is /dev/null here, so the list goes to standard error and `test -t 1` fails,
  // giving exit 4. PWD, SHLVL and _ are left out because the shell may set them itself.
  ASSERT_TRUE(run.start({"-c", "env | grep -v -e '^PWD=' -e '^SHLVL=' -e '^_=' | sort >&2; test -t 1 || exit 4"}, options));
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), 4);
  EXPECT_EQ(run.stderrText(), "EXTRA=1\nLANG=C.UTF-8\nPATH=/usr/bin:/bin\n");
}

TEST_F(HarnessTest, ProgramDirectoryHoldsTheSymlinkAndIsRemovedAfterwards) {
  std::string directory;
  {
    DoorRun scratch{"/bin/sh"};
    directory = scratch.programDir();
    EXPECT_TRUE(scratch.exists("walltag"));
    scratch.writeFile("WALLTAG.CFG", "a\r\n");
    scratch.writeDropFile(DoorSys{});
    EXPECT_EQ(scratch.readFile("WALLTAG.CFG"), "a\r\n");
    // Nine characters: "COM0:" is five, CR LF two, then the baud rate "0" and its CR.
    EXPECT_EQ(scratch.readFile("node1/DOOR.SYS")->substr(0, 9), "COM0:\r\n0\r");
    // With no operand after the script, $0 is the name the shell was started under, which shows
    // that it ran through the symlink.
    ASSERT_TRUE(scratch.start({"-c", "printf '%s' \"$0\""}));
    ASSERT_TRUE(scratch.waitExit());
    EXPECT_EQ(scratch.received(), directory + "/walltag");
  }
  EXPECT_FALSE(std::filesystem::exists(directory));
}

TEST_F(HarnessTest, ARunThatDoesNotEndIsKilledAndFails) {
  // exec keeps sleep in the process the harness started, so the kill reaches it and leaves no
  // orphan behind.
  ASSERT_TRUE(run.start({"-c", "exec sleep 30"}));
  bool ended = true;
  EXPECT_NONFATAL_FAILURE(ended = run.waitExit(std::chrono::milliseconds(300)), "did not end");
  EXPECT_FALSE(ended);
  EXPECT_TRUE(run.killedBySignal());
  EXPECT_FALSE(run.running());
}

}  // namespace
}  // namespace e2e
