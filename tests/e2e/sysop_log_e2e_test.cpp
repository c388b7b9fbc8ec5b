// The sysop's log for real: one whole line per run in WALLTAG.LOG, whatever the ending,
// from many nodes at once and across its rotation.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"
#include "tests/e2e/lock_holder.h"

namespace e2e {
namespace {

using namespace hostile;

constexpr int kExitDropFile = 254;
constexpr std::size_t kLogLimit = 1024 * 1024;  // bytes: the log is renamed aside beyond it

// date and time, node, the name as stamped (25 columns), exit code, the ending.
const std::regex kLogLine(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d node ( {2}-|[ \d]{2}\d) (.{25}) exit ([ \d]{2}\d) (.+))");

struct LogLine {
  std::string node, name, ending;
  int exitCode = -1;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

LogLine parse(const std::string& line) {
  std::smatch m;
  if (!std::regex_match(line, m, kLogLine)) {
    ADD_FAILURE() << "not a whole log line: \"" << line << "\"";
    return {};
  }
  std::string node = m[1].str();
  node.erase(0, node.find_first_not_of(' '));
  return {node, m[2].str(), m[4].str(), std::stoi(m[3].str())};
}

// The one line a run left in the log.
LogLine onlyLine(const DoorRun& run) {
  const auto log = run.readFile("WALLTAG.LOG");
  if (!log) {
    ADD_FAILURE() << "no WALLTAG.LOG\n" << run.describe();
    return {};
  }
  const std::vector<std::string> lines = linesOf(*log);
  EXPECT_EQ(lines.size(), 1u) << *log;
  EXPECT_EQ(log->back(), '\n');
  return lines.empty() ? LogLine{} : parse(lines.front());
}

std::string stamped(const std::string& name) { return name + std::string(25 - name.size(), ' '); }

// Each way a run can end gives its line, with the exit code the BBS got.
TEST(SysopLogE2eTest, EveryEndingLeavesItsLine) {
  ignoreBrokenPipes();
  enum class Setup { kNone, kPlain, kShortTime, kNoDropFile, kDisplayDirectoryMissing };
  struct Step {
    std::string shown;
    std::string keys;  // empty: hang up
  };
  struct Case {
    std::string name;
    Setup setup;
    std::vector<Step> steps;
    int exitCode;
    std::string ending;  // a trailing "*" takes any rest
  };
  const std::vector<Case> cases = {
      {"saved", Setup::kNone, {{kQuestion, "y"}, {kInstruction, "hello\r\r"}, {kSaveQuestion, "\r"}, {kPause, " "}},
       kExitClosed, "saved"},
      {"declined", Setup::kNone, {{kQuestion, "n"}, {kPause, " "}}, kExitPlanned, "declined"},
      {"aborted", Setup::kNone, {{kQuestion, "y"}, {kInstruction, "\r"}, {kPause, " "}}, kExitPlanned, "aborted"},
      {"not saved", Setup::kNone, {{kQuestion, "y"}, {kInstruction, "hi\r\r"}, {kSaveQuestion, "n"}}, kExitPlanned,
       "not saved"},
      {"lost carrier", Setup::kNone, {{kQuestion, ""}}, kExitClosed, "lost carrier"},
      {"lost carrier at the pause after declining", Setup::kNone, {{kQuestion, "n"}, {kPause, ""}}, kExitClosed,
       "declined, then lost carrier"},
      {"time limit", Setup::kShortTime, {}, kExitClosed, "time limit"},
      {"plain caller", Setup::kPlain, {}, kExitPlanned,
       "refused: the caller's terminal has no ANSI or Avatar (DOOR.SYS line 20)"},
      {"DOOR.SYS unreadable", Setup::kNoDropFile, {}, kExitDropFile, "refused: the drop file *"},
      {"file error", Setup::kDisplayDirectoryMissing,
       {{kQuestion, "y"}, {kInstruction, "hello\r\r"}, {kSaveQuestion, "\r"}}, 3, "file error: *"},
  };
  runInParallel<Case>(cases, [](const Case& c) {
    DoorRun run;
    DoorSys doorSys = remoteCaller();
    doorSys.node = 7;
    doorSys.userName = "Jane Q. Caller";
    if (c.setup == Setup::kPlain) doorSys.graphics = "NG";
    if (c.setup == Setup::kShortTime) doorSys.secondsLeft = 1;
    std::string dropDirectory = writeDoorFiles(run, doorSys);
    if (c.setup == Setup::kNoDropFile) {
      run.makeDirectory("node2/door.sys");
      dropDirectory = run.path("node2");
    }
    if (c.setup == Setup::kDisplayDirectoryMissing) {
      run.writeFile("WALLTAG.CFG",
                    configText({run.path("gone/automsg.ans"), kHeader, kFooter, std::to_string(kWidth), "TG"}));
    }
    ASSERT_TRUE(run.start({dropDirectory}));
    for (const Step& step : c.steps) {
      ASSERT_TRUE(run.caller().waitForText(step.shown, kDoorTimeout)) << run.describe();
      if (step.keys.empty()) {
        run.hangUp();
      } else {
        run.send(step.keys);
      }
    }
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.exitCode(), c.exitCode) << run.describe();
    EXPECT_EQ(run.stderrText(), "") << "the log line goes only to the log";

    const LogLine line = onlyLine(run);
    EXPECT_EQ(line.exitCode, c.exitCode);
    if (c.ending.back() == '*') {
      EXPECT_EQ(line.ending.substr(0, c.ending.size() - 1), c.ending.substr(0, c.ending.size() - 1));
    } else {
      EXPECT_EQ(line.ending, c.ending);
    }
    if (c.setup == Setup::kNoDropFile) {
      EXPECT_EQ(line.node, "-") << "no DOOR.SYS was read, so no caller is named";
      EXPECT_EQ(line.name, std::string(25, ' '));
    } else {
      EXPECT_EQ(line.node, "7");
      EXPECT_EQ(line.name, stamped("Jane Q. Caller"));
    }
    if (c.setup == Setup::kDisplayDirectoryMissing) {
      EXPECT_NE(line.ending.find("DOS error 3"), std::string::npos) << line.ending;
      EXPECT_NE(line.ending.find(run.path("gone")), std::string::npos) << line.ending;
    }
  });
}

// Sixteen nodes save at once while the log passes its limit: every node's line is there,
// exactly once and whole, in the rotated log or the new one.
TEST(SysopLogE2eTest, SixteenNodesAtOnceAcrossTheRotation) {
  ignoreBrokenPipes();
  constexpr int kNodes = 16;
  DoorRun owner;
  writeDoorFiles(owner, remoteCaller());
  // Just short of the limit: the first lines fit, a later one renames the log aside.
  const std::string earlier = std::string(kLogLimit - 300, 'x') + "\n";
  owner.writeFile("WALLTAG.LOG", earlier);

  struct Node {
    std::string name;
    int number;
  };
  std::vector<Node> nodes;
  for (int n = 1; n <= kNodes; ++n) nodes.push_back({"Caller " + std::to_string(n), n});
  runInParallel<Node>(nodes, [&owner](const Node& node) {
    DoorRun run(DoorRun::SameDirectoryAs{owner});
    DoorSys doorSys = remoteCaller();
    doorSys.node = node.number;
    doorSys.userName = node.name;
    const std::string dropDirectory = run.writeDropFile(doorSys, "DOOR.SYS", "node" + std::to_string(node.number));
    ASSERT_TRUE(run.start({dropDirectory}));
    for (const auto& [shown, keys] : std::vector<std::pair<std::string, std::string>>{
             {kQuestion, "y"}, {kInstruction, "from " + node.name + "\r\r"}, {kSaveQuestion, "\r"}, {kPause, " "}}) {
      ASSERT_TRUE(run.caller().waitForText(shown, kDoorTimeout)) << run.describe();
      run.send(keys);
    }
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
  });

  const auto rotated = owner.readFile("WALLTAG.LOG.1");
  const auto current = owner.readFile("WALLTAG.LOG");
  ASSERT_TRUE(rotated.has_value() && current.has_value());
  ASSERT_EQ(rotated->substr(0, earlier.size()), earlier) << "the full log is renamed aside whole";
  EXPECT_LE(rotated->size(), kLogLimit);
  std::map<std::string, int> seen;
  for (const std::string& text : {rotated->substr(earlier.size()), *current}) {
    for (const std::string& raw : linesOf(text)) {
      const LogLine line = parse(raw);
      EXPECT_EQ(line.ending, "saved");
      EXPECT_EQ(line.exitCode, kExitClosed);
      EXPECT_EQ(line.name, stamped("Caller " + line.node)) << "the node's own caller";
      ++seen[line.node];
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kNodes));
  for (const auto& [node, count] : seen) EXPECT_EQ(count, 1) << "node " << node;
}

// `flock -x WALLTAG.LOG sleep 600`, as anyone who can open the log could do: by
// another local user (root's test runs it as nobody) or by the door's own user.
class LogHolder {
 public:
  LogHolder(const std::string& path, bool otherUser) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      if (otherUser && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(1);
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      const char held = 1;
      if (::write(ready[1], &held, 1) != 1) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LogHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  static constexpr uid_t kNobody = 65534;
  pid_t pid_ = -1;
  bool held_ = false;
};

// Whoever holds the log, or the door's own lock file, a caller who leaves (the line
// closing, SIGHUP, SIGTERM) is let go within 100 ms, and the run's line is written
// whole after the lines already there. The log is made 0644 first, as an older door
// left it, so that another user can open it at all.
TEST(SysopLogE2eTest, NoOneHoldingTheLogDelaysTheExit) {
  ignoreBrokenPipes();
  enum class Holder { kOtherUser, kDoorsUser, kNodeLock };
  struct Way {
    const char* name;
    int signal;  // 0: the line closes
  };
  const Way ways[] = {{"line closed", 0}, {"SIGHUP", SIGHUP}, {"SIGTERM", SIGTERM}};
  const std::string earlier = "2026-12-22T14:05:09 node   3 Joe Caller                exit   0 saved\n";
  for (const Holder holder : {Holder::kOtherUser, Holder::kDoorsUser, Holder::kNodeLock}) {
    if (holder == Holder::kOtherUser && ::geteuid() != 0) continue;  // only root can be another user
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(holder == Holder::kOtherUser  ? "another user holds the log"
                               : holder == Holder::kDoorsUser ? "the door's user holds the log"
                                                              : "the door's user holds WALLTAG.LCK") +
                   ", " + way.name);
      DoorRun run;
      const std::string dropDirectory = writeDoorFiles(run, remoteCaller());
      run.writeFile("WALLTAG.LOG", earlier);
      ASSERT_EQ(::chmod(run.path("WALLTAG.LOG").c_str(), 0644), 0);
      ASSERT_EQ(::chmod(run.programDir().c_str(), 0755), 0);  // a door directory others may enter
      std::optional<LogHolder> logHolder;
      std::optional<LockHolder> lockHolder;
      if (holder == Holder::kNodeLock) {
        lockHolder.emplace(run.path("WALLTAG.LCK"));
        ASSERT_TRUE(lockHolder->held());
      } else {
        logHolder.emplace(run.path("WALLTAG.LOG"), holder == Holder::kOtherUser);
        ASSERT_TRUE(logHolder->held());
      }
      ASSERT_TRUE(run.start({dropDirectory}));
      ASSERT_TRUE(run.caller().waitForText(kQuestion, kDoorTimeout)) << run.describe();
      const auto left = std::chrono::steady_clock::now();
      if (way.signal == 0) {
        run.hangUp();
      } else {
        ::kill(run.pid(), way.signal);
      }
      ASSERT_TRUE(run.waitExit()) << run.describe();
      EXPECT_LT(std::chrono::steady_clock::now() - left, std::chrono::milliseconds(100));
      EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
      const auto log = run.readFile("WALLTAG.LOG");
      ASSERT_TRUE(log.has_value());
      const std::vector<std::string> lines = linesOf(*log);
      ASSERT_EQ(lines.size(), 2u) << *log;
      EXPECT_EQ(lines[0] + "\n", earlier);
      EXPECT_EQ(parse(lines[1]).ending, "lost carrier");
      EXPECT_EQ(log->back(), '\n');
    }
  }
}

// A log that cannot be written changes nothing about the run.
TEST(SysopLogE2eTest, AnUnwritableLogIsSkipped) {
  DoorRun run;
  const std::string dropDirectory = writeDoorFiles(run, remoteCaller());
  run.makeDirectory("WALLTAG.LOG");
  ASSERT_TRUE(run.start({dropDirectory}));
  ASSERT_TRUE(run.caller().waitForText(kQuestion, kDoorTimeout));
  run.send("n");
  ASSERT_TRUE(run.caller().waitForText(kPause, kDoorTimeout));
  run.send(" ");
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitPlanned) << run.describe();
  EXPECT_EQ(run.stderrText(), "");
}

}  // namespace
}  // namespace e2e
