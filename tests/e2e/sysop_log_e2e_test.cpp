// The sysop's log for real: one whole line per run in WALLTAG.LOG, whatever the ending,
// from many nodes at once and across its rotation.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"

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
