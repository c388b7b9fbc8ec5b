// Settings that used to fail silently, run for real: each names itself and its fix in one
// line on stderr and in the log; a line or a screen the run cannot do without ends it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"

namespace e2e {
namespace {

using namespace hostile;

constexpr int kExitLineUnusable = 252;
constexpr int kExitNoLocalScreen = 253;
constexpr std::string_view kPrefix = "walltag: ";

// The one "walltag: " line on stderr, without its prefix.
std::string problemLine(const DoorRun& run) {
  const std::string& text = run.stderrText();
  const std::size_t at = text.find(kPrefix);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no problem line on stderr\n" << run.describe();
    return {};
  }
  EXPECT_EQ(text.find(kPrefix, at + 1), std::string::npos) << "one line only\n" << run.describe();
  const std::size_t begin = at + kPrefix.size();
  return text.substr(begin, text.find('\n', begin) - begin);
}

// The ending on the run's log line: what follows "exit NNN ".
std::string logEnding(const DoorRun& run, int exitCode) {
  const auto log = run.readFile("WALLTAG.LOG");
  if (!log || log->empty()) {
    ADD_FAILURE() << "no log line\n" << run.describe();
    return {};
  }
  EXPECT_EQ(log->find('\n'), log->size() - 1) << "one line per run: " << *log;
  char exit[16];
  std::snprintf(exit, sizeof exit, " exit %3d ", exitCode);
  const std::size_t at = log->find(exit);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no \"" << exit << "\" in " << *log;
    return {};
  }
  return log->substr(at + std::strlen(exit), log->size() - 1 - at - std::strlen(exit));
}

// A remote caller whose line cannot be opened: the run ends at once with 252, before any
// session, and says which setting is wrong.
TEST(MisconfigurationE2eTest, ACallersLineThatCannotBeOpenedEnds252) {
  struct Case {
    const char* name;
    const char* setting;  // nullptr: DOORKIT_LINE unset
    CallerLine line;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"a setting that names no line", "COM1", CallerLine::kSocket,
       "DOORKIT_LINE=\"COM1\" names no line: set it to stdio, fd:N"},
      {"a descriptor that is not open", "fd:9", CallerLine::kSocket,
       "DOORKIT_LINE=\"fd:9\" is not an open descriptor: have the BBS pass the caller's connection on it"},
      {"a device that is not there", "/dev/walltag-no-such-tty", CallerLine::kSocket,
       "DOORKIT_LINE=\"/dev/walltag-no-such-tty\" cannot be opened (No such file or directory): set it to "
       "the caller's device"},
      {"standard input and output closed", nullptr, CallerLine::kClosed,
       "the caller's line (DOORKIT_LINE unset: standard input and output) is not open: have the BBS pass "
       "the connection on standard input and output"},
  };
  runInParallel<Case>(cases, [](const Case& c) {
    DoorRun run;
    const std::string dropDirectory = writeDoorFiles(run, remoteCaller());
    DoorRun::Options options;
    options.line = c.line;
    if (c.setting != nullptr) options.environment["DOORKIT_LINE"] = c.setting;
    ASSERT_TRUE(run.start({dropDirectory}, options));
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.exitCode(), kExitLineUnusable) << run.describe();
    const std::string line = problemLine(run);
    EXPECT_EQ(line.substr(0, c.says.size()), c.says) << line;
    EXPECT_EQ(logEnding(run, kExitLineUnusable), "refused: " + line);
    EXPECT_EQ(run.received(), "") << "no session opened";
    EXPECT_TRUE(run.console().contains(line.substr(0, 40))) << "shown to the sysop too\n" << run.describe();
    EXPECT_EQ(run.console().findRow("Joe Caller"), 0) << "no status line: the session never opened";
  });
}

// A local call nobody can see: not a terminal on stdio, no console. It ends with 253
// instead of waiting out the inactivity limit unseen.
TEST(MisconfigurationE2eTest, ALocalCallWithNoScreenEnds253) {
  DoorRun run;
  const std::string dropDirectory = writeDoorFiles(run, DoorSys{});  // COM0: a local call
  DoorRun::Options options;
  options.console = false;
  ASSERT_TRUE(run.start({dropDirectory}, options));
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitNoLocalScreen) << run.describe();
  const std::string line = problemLine(run);
  EXPECT_EQ(line.rfind("a local call with no screen to show it on: standard input and output are not a "
                       "terminal and no DOORKIT_CONSOLE is shown",
                       0),
            0u)
      << line;
  EXPECT_NE(line.find("set DOORKIT_CONSOLE"), std::string::npos) << "the fix: " << line;
  EXPECT_EQ(logEnding(run, kExitNoLocalScreen), "refused: " + line);
  EXPECT_EQ(run.received(), "");
}

// Settings that are wrong but leave a session that works: warned about, and the run goes
// on to its usual end. The warning joins the run's one log line.
TEST(MisconfigurationE2eTest, WarningsLetTheSessionGoOn) {
  enum class Keys { kCaller, kConsole };  // who answers: a remote caller, or the sysop on a local call
  struct Case {
    const char* name;
    DoorSys doorSys;
    bool console;
    std::map<std::string, std::string> environment;
    Keys keys;
    std::string says;
  };
  DoorSys local;  // COM0:
  DoorSys portWithoutBaud;
  portWithoutBaud.comPort = "COM2:";
  portWithoutBaud.baud = 0;
  const std::vector<Case> cases = {
      {"a console that does not exist", remoteCaller(), false,
       {{"DOORKIT_CONSOLE", "/dev/walltag-no-such-console"}}, Keys::kCaller,
       "DOORKIT_CONSOLE=\"/dev/walltag-no-such-console\" cannot be opened (No such file or directory): set "
       "it to the sysop's terminal"},
      {"a console that is no terminal", remoteCaller(), false, {{"DOORKIT_CONSOLE", "/etc/passwd"}},
       Keys::kCaller, "DOORKIT_CONSOLE=\"/etc/passwd\" is not a terminal device: set it to the sysop's terminal"},
      {"DOORKIT_LINE on a local call", local, true, {{"DOORKIT_LINE", "fd:0"}}, Keys::kConsole,
       "DOORKIT_LINE is set (\"fd:0\") but DOOR.SYS describes a local call, so the line is not used"},
      {"a port with baud rate 0", portWithoutBaud, true, {}, Keys::kConsole,
       "DOOR.SYS names port COM2 but baud rate 0 on line 2, so the call runs as a local one"},
  };
  runInParallel<Case>(cases, [](const Case& c) {
    DoorRun run;
    const std::string dropDirectory = writeDoorFiles(run, c.doorSys);
    DoorRun::Options options;
    options.console = c.console;
    options.environment = c.environment;
    ASSERT_TRUE(run.start({dropDirectory}, options));
    VtermScreen& screen = c.keys == Keys::kCaller ? run.caller() : run.console();
    auto type = [&](std::string_view keys) {
      if (c.keys == Keys::kCaller) {
        run.send(keys);
      } else {
        run.sendConsoleKeys(keys);
      }
    };
    ASSERT_TRUE(screen.waitForText(kQuestion, kDoorTimeout)) << run.describe();
    type("n");
    ASSERT_TRUE(screen.waitForText(kPause, kDoorTimeout)) << run.describe();
    type(" ");
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.exitCode(), kExitPlanned) << run.describe();
    const std::string line = problemLine(run);
    EXPECT_EQ(line.substr(0, c.says.size()), c.says) << line;
    EXPECT_EQ(logEnding(run, kExitPlanned), "declined; warning: " + line);
    if (c.keys == Keys::kConsole) {
      EXPECT_EQ(run.received(), "") << "a local call sends nothing down the line";
    }
  });
}

}  // namespace
}  // namespace e2e
