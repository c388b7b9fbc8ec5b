/*
 * Exercises the local console in death-test children, since its state and exit actions belong to
 * the whole process. The parent keeps a pty open across them: a child draws on it or makes it the
 * caller's line, then ends, and the parent matches the exit code and the exact stderr text before
 * it reads the pty and compares its modes. Children end by exit or by a signal inside the block,
 * so the local Console is not destroyed and can still be read by the exit actions.
 */
#include "platform/local_screen.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/screen_pty.h"

namespace platform {
namespace {

using ::testing::Eq;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::KilledBySignal;

// Every case runs in a child process: what reaches stderr at exit is the point, and the
// local screen's state lasts for the whole process.
class LocalScreenTest : public ::testing::Test, protected testing::ScreenPty {
 protected:
  // Answers a child gives through its exit code, kept apart from the 1 used when the console
  // failed to open.
  static constexpr int kShown = 10;
  static constexpr int kNotShown = 20;

  void SetUp() override {
    ASSERT_TRUE(opened);
    ASSERT_EQ(tcgetattr(slave, &cooked), 0);
  }
  // The pty outlives the child, so a mode the child left changed is still visible through slave.
  // These words hold the flags that raw mode and newline translation alter.
  void expectCooked() {
    struct termios now {};
    ASSERT_EQ(tcgetattr(slave, &now), 0);
    EXPECT_EQ(now.c_lflag, cooked.c_lflag);
    EXPECT_EQ(now.c_iflag, cooked.c_iflag);
    EXPECT_EQ(now.c_oflag, cooked.c_oflag);
  }
  // In the child: the pty as DOORKIT_CONSOLE, the caller's line as given.
  void useConsoleDevice(const char* line) {
    setenv("DOORKIT_CONSOLE", name, 1);
    setenv("TERM", "xterm-256color", 1);
    // Unsetting matters: an inherited DOORKIT_LINE would decide the case, while an unset one is
    // read as stdio.
    if (line != nullptr)
      setenv("DOORKIT_LINE", line, 1);
    else
      unsetenv("DOORKIT_LINE");
  }

  struct termios cooked {};
};

// The transcript holds no CR, or writeStderr would show it as '?'; the last LF is added by the
// exit action because "usage" ends without one.
TEST_F(LocalScreenTest, StartUpLinesGoToStderrWhenTheScreenWasNeverShown) {
  EXPECT_EXIT(
      {
        unsetenv("DOORKIT_CONSOLE");
        testing::FakeClock clock;
        Console console(clock);
        showConsoleFromEnvironment(console);
        console.write("\r\nbanner\r\n\r\nusage");
        SystemProcess().exit(255);
      },
      ExitedWithCode(255), Eq("\nbanner\n\nusage\n"));
}

// Only the byte that starts the sequence is replaced: ESC (0x1B) is below 0x20 and becomes '?',
// while "[2J" stays as plain text. TAB is kept, and the LF already at the end is not doubled.
TEST_F(LocalScreenTest, ControlBytesNeverReachStderr) {
  EXPECT_EXIT(
      {
        testing::FakeClock clock;
        Console console(clock);
        installLocalScreen(console);
        console.write("no \x1b[2J\x9b here\tok\r\n");
        std::exit(2);
      },
      ExitedWithCode(2), Eq("no ?[2J\x9b here\tok\n"));
}

// endStartupPhase makes the exit action skip the whole transcript, start-up text included, so
// reportFatalLine's direct write is all that is left.
TEST_F(LocalScreenTest, OnceASessionOpenedOnlyTheFatalLineGoesToStderr) {
  EXPECT_EXIT(
      {
        testing::FakeClock clock;
        Console console(clock);
        installLocalScreen(console);
        console.write("start-up\r\n");
        endStartupPhase();
        console.write("session text\r\n");
        reportFatalLine("Error 5 writing /bbs/WALLTAG.DAT: Permission denied");
        std::exit(5);
      },
      ExitedWithCode(5), Eq("Error 5 writing /bbs/WALLTAG.DAT: Permission denied\n"));
}

// With the start-up phase still on, reportFatalLine returns without writing; otherwise the line
// would appear twice, once at once and once from the transcript at exit.
TEST_F(LocalScreenTest, DuringStartUpTheTranscriptCarriesTheFatalLineOnce) {
  EXPECT_EXIT(
      {
        testing::FakeClock clock;
        Console console(clock);
        installLocalScreen(console);
        console.write("Error 2 reading WALLTAG.CFG\r\n");
        reportFatalLine("Error 2 reading WALLTAG.CFG");
        std::exit(2);
      },
      ExitedWithCode(2), Eq("Error 2 reading WALLTAG.CFG\n"));
}

// The pty is a different device from the child's stdin and stdout, so it may be the console.
// Showing it paints what was written earlier, and from then on both the transcript and
// reportFatalLine stay off stderr.
TEST_F(LocalScreenTest, ConsoleDeviceShowsTheScreenAndStderrStaysQuiet) {
  EXPECT_EXIT(
      {
        useConsoleDevice("stdio");
        testing::FakeClock clock;
        Console console(clock);
        console.write("written before");
        if (!showConsoleFromEnvironment(console) || !consoleShown() || !consoleHasColours()) std::exit(1);
        console.write(" and after");
        reportFatalLine("not for stderr");
        SystemProcess().exit(kShown);
      },
      ExitedWithCode(kShown), Eq(""));
  const std::string screen = drain();
  EXPECT_THAT(screen, HasSubstr("written before and after"));
  expectCooked();
}

TEST_F(LocalScreenTest, TheCallersOwnLineIsNeverTheConsole) {
  struct Case {
    const char* name;
    const char* line;  // DOORKIT_LINE; "fd:..." gets the pty's descriptor appended
    bool ptyOnStdin;
  };
  const Case cases[] = {
      {"same device path", nullptr, false},
      {"same descriptor", "fd:", false},
      {"same descriptor, leading zeros", "fd:00", false},
      {"pty on stdin, line unset", nullptr, true},
      {"pty on stdin, line stdio", "stdio", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = c.line != nullptr ? c.line : "";
    // With slave at 7, "fd:" becomes "fd:7" and "fd:00" becomes "fd:007", which parses to the same
    // descriptor. A null line without ptyOnStdin takes the pty's path instead; with ptyOnStdin it
    // stays empty, and the variable is unset.
    if (line.starts_with("fd:")) line += std::to_string(slave);
    if (c.line == nullptr && !c.ptyOnStdin) line = name;
    EXPECT_EXIT(
        {
          useConsoleDevice(line.empty() ? nullptr : line.c_str());
          if (c.ptyOnStdin) dup2(slave, STDIN_FILENO);
          testing::FakeClock clock;
          Console console(clock);
          console.write("kept in memory");
          const bool shown = showConsoleFromEnvironment(console);
          // The door names the reason to the sysop, so it must be this one.
          std::exit(!shown && consoleFailure().problem == ConsoleProblem::kCallersLine ? kNotShown : kShown);
        },
        ExitedWithCode(kNotShown), Eq("kept in memory\n"));
  }
  // The caller's line is ruled out before openDevice, so not even terminal setup strings may
  // arrive here.
  EXPECT_EQ(drain(), "") << "nothing was drawn on the caller's line";
}

// A setting's warning goes to stderr at once, except onto the caller's own line when the
// session goes on; a run that ends at once has no caller to disturb.
TEST_F(LocalScreenTest, SetupProblemsStayOffTheCallersLineWhileTheSessionGoesOn) {
  // The order counts: the first report is made while stderr is still the captured stream, so it is
  // written although the session goes on. After the dup2 calls stderr leads to the pty, which is
  // why the capture holds that one line and the last report is looked for on the pty.
  EXPECT_EXIT(
      {
        reportSetupProblem("on stderr", true);
        unsetenv("DOORKIT_LINE");
        dup2(slave, STDIN_FILENO);  // the caller's line is stdio, and stderr is on it too
        dup2(slave, STDERR_FILENO);
        reportSetupProblem("kept off the line", true);
        reportSetupProblem("the run ends here", false);
        std::exit(kShown);
      },
      ExitedWithCode(kShown), Eq("walltag: on stderr\n"));
  const std::string line = drain();
  EXPECT_THAT(line, ::testing::Not(HasSubstr("kept off the line")));
  EXPECT_THAT(line, HasSubstr("walltag: the run ends here"));
}

// /dev/null is a character device and passes the S_ISCHR check; it takes isatty in openDevice to
// tell it from a terminal. Nothing was written, so the transcript adds nothing to stderr.
TEST_F(LocalScreenTest, OnlyATerminalDeviceIsShown) {
  EXPECT_EXIT(
      {
        setenv("DOORKIT_CONSOLE", "/dev/null", 1);
        testing::FakeClock clock;
        Console console(clock);
        std::exit(showConsoleFromEnvironment(console) || consoleShown() ? kShown : kNotShown);
      },
      ExitedWithCode(kNotShown), Eq(""));
}

// The second call returns false because the screen is already shown. The colour check needs the
// xterm-mono terminfo entry: without it the host falls back to "xterm".
TEST_F(LocalScreenTest, LocalSessionShowsTheScreenOnStdioOnce) {
  EXPECT_EXIT(
      {
        unsetenv("DOORKIT_CONSOLE");
        setenv("TERM", "xterm-mono", 1);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        testing::FakeClock clock;
        Console console(clock);
        console.write("local call");
        endStartupPhase();
        const bool first = showConsoleOnStdio(console);
        const bool second = showConsoleOnStdio(console);
        std::exit(first && !second && !consoleHasColours() ? kShown : kNotShown);
      },
      ExitedWithCode(kShown), Eq(""));
  EXPECT_THAT(drain(), HasSubstr("local call"));
  expectCooked();
}

// One descriptor that is no terminal is enough to refuse. The start-up phase was never ended here,
// so the text still reaches stderr at exit.
TEST_F(LocalScreenTest, NoTerminalOnStdioMeansNotShown) {
  EXPECT_EXIT(
      {
        unsetenv("DOORKIT_CONSOLE");
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        testing::FakeClock clock;
        Console console(clock);
        console.write("local call");
        std::exit(showConsoleOnStdio(console) ? kShown : kNotShown);
      },
      ExitedWithCode(kNotShown), Eq("local call\n"));
}

// The host's handler restores the modes, runs the exit actions, which paint the console a last
// time, then raises the signal again with its default action. That is why the child must die by
// the same signal and yet leave its words on the pty.
TEST_F(LocalScreenTest, FatalSignalRestoresTheTerminal) {
  for (int signal : {SIGABRT, SIGINT, SIGSEGV}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          useConsoleDevice("stdio");
          testing::FakeClock clock;
          Console console(clock);
          if (!showConsoleFromEnvironment(console)) std::exit(1);
          console.write("dying words");
          std::raise(signal);
        },
        KilledBySignal(signal), Eq(""));
    EXPECT_THAT(drain(), HasSubstr("dying words")) << "painted on the way out";
    expectCooked();
  }
}

}  // namespace
}  // namespace platform
