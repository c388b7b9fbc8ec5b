/*
 * Pins down the exact text of a run's line and when it is written. The text tests call line()
 * directly, which hands the text back without appending it. The exit tests run a step until the
 * fake process throws ExitCalled, then count what the recording log received. Notes made through
 * the door reach a log only once door.runLog points at it, so the fixture sets that first.
 */
#include "app/run_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/testing/door_rig.h"
#include "platform/testing/fake_process.h"

namespace walltag {
namespace {

using platform::testing::ExitCalled;

struct RecordingLog final : doorfile::LineLog {
  bool append(std::string_view line) override {
    // The line is kept even when writable is false, so a test can see that a write was tried while
    // the log is told that it failed.
    lines.emplace_back(line);
    return writable;
  }
  std::vector<std::string> lines;
  bool writable = true;
};

// The rig is a base class, so its clock exists before the log member binds to it. The constructor
// body runs after the members are built, when the door can be given the log's address.
class RunLogTest : public ::testing::Test, protected testing::DoorRig {
 protected:
  RunLogTest() {
    // Single digits show the zero padding, 09:05:04, while node 12 is padded with a blank to three
    // columns.
    clock.local = {2026, 3, 7, 9, 5, 4};
    session.caller.nodeNumber = 12;
    session.caller.userName.assign("Joe Caller");
    door.runLog = &log;
  }
  // Runs `step` to its exit; the exit code, or -1 when it returned.
  template <typename Step>
  int runToExit(Step step) {
    try {
      step();
    } catch (const ExitCalled& exit) {
      // The throw leaves the step at its exit, so nothing after that point in the step runs.
      // Another exception type is not caught here and fails the test.
      return exit.code;
    }
    return -1;
  }
  std::string onlyLine() const {
    EXPECT_EQ(out.lines.size(), 1u);
    // EXPECT_EQ does not stop the test, so an empty list must not reach front().
    return out.lines.empty() ? "" : out.lines.front();
  }

  RecordingLog out;
  RunLog log{out, clock};
};

// Stops right after "exit ", so each case supplies the code itself, right-aligned in three
// columns: "  0" or "255".
constexpr std::string_view kCallerColumns = "2026-03-07T09:05:04 node  12 Joe Caller                exit ";

// Every ending the door can note, as the line says it.
TEST_F(RunLogTest, EachEndingReadsAsItHappened) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; the log they
    // act on comes in as the argument.
    void (*note)(RunLog&);
    int exitCode;
    std::string_view ending;
  };
  const Case cases[] = {
      {"saved", [](RunLog& l) { l.decided(Decision::kSaved); }, 0, "  0 saved"},
      {"declined", [](RunLog& l) { l.decided(Decision::kDeclined); }, 255, "255 declined"},
      {"aborted", [](RunLog& l) { l.decided(Decision::kAborted); }, 255, "255 aborted"},
      {"not saved", [](RunLog& l) { l.decided(Decision::kNotSaved); }, 255, "255 not saved"},
      {"lost carrier", [](RunLog& l) { l.kitEnded(KitEnd::kLostCarrier); }, 0, "  0 lost carrier"},
      {"inactivity", [](RunLog& l) { l.kitEnded(KitEnd::kInactivity); }, 0, "  0 inactivity"},
      {"time limit", [](RunLog& l) { l.kitEnded(KitEnd::kTimeLimit); }, 0, "  0 time limit"},
      {"the watchdog after a save keeps the save",
       [](RunLog& l) {
         // A lost carrier does not undo the save, so the line names both, in order.
         l.decided(Decision::kSaved);
         l.kitEnded(KitEnd::kLostCarrier);
       },
       0, "  0 saved, then lost carrier"},
      {"idle to the limit at the pause after a save: the caller had gone",
       [](RunLog& l) {
         l.decided(Decision::kSaved);
         l.kitEnded(KitEnd::kInactivity);
       },
       0, "  0 inactivity"},
      {"refusal", [](RunLog& l) { l.refused("no ANSI"); }, 255, "255 refused: no ANSI"},
      {"a file error wins over what came before",
       [](RunLog& l) {
         // The save is noted first, yet the line must not mention it: the report replaces the
         // decision.
         l.decided(Decision::kSaved);
         l.fileError("write of /bbs/x failed: DOS error 5 (Permission denied)");
       },
       5, "  5 file error: write of /bbs/x failed: DOS error 5 (Permission denied)"},
      {"nothing noted", [](RunLog&) {}, 255, "255 ended"},
      {"warnings follow the ending",
       [](RunLog& l) {
         // Warnings never replace the ending. They are joined in the order they came, each behind
         // its own "; warning: ".
         l.decided(Decision::kDeclined);
         l.warned("first");
         l.warned("second");
       },
       255, "255 declined; warning: first; warning: second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Notes stay in a log, so each case gets a fresh one; a shared log would carry the file error
    // or the warnings into later cases.
    RunLog each(out, clock);
    each.callerKnown(bbsfile::NameChoice::kReal);
    c.note(each);
    EXPECT_EQ(each.line(session, c.exitCode), std::string(kCallerColumns) + std::string(c.ending));
  }
}

// The name is the one a saved message carries: 25 columns, cut or padded. Control bytes
// from DOOR.SYS or a path can neither split the line nor steer a terminal.
TEST_F(RunLogTest, NameIsAsStampedAndNoControlByteGetsThrough) {
  // ESC, tab and DEL each turn into one blank, so the width is kept. The result is then cut after
  // 25 characters, at "A [2J Very Long Name That".
  session.caller.userName.assign("A\x1b[2J\tVery\x7fLong Name That Goes On");
  log.callerKnown(bbsfile::NameChoice::kReal);
  noteRefusal(door, "DOOR.SYS in /bbs/|12\r\nnode1/ could not be read");  // a path keeps its "|12"
  EXPECT_EQ(log.line(session, 254),
            "2026-03-07T09:05:04 node  12 A [2J Very Long Name That exit 254 "
            "refused: DOOR.SYS in /bbs/|12  node1/ could not be read");
}

TEST_F(RunLogTest, BeforeDropFileNeitherNodeNorCallerIsClaimed) {
  // The fixture's session already holds node 12 and a name. The dash and the 25 blanks therefore
  // show that callerKnown() decides, not what the session contains.
  log.refused("no DOOR.SYS directory on the command line");
  EXPECT_EQ(log.line(session, 255), "2026-03-07T09:05:04 node   - " + std::string(25, ' ') +
                                        " exit 255 refused: no DOOR.SYS directory on the command line");
}

// exitNow and the fatal report are ways out of their own; a second way out (an exit
// action, a handler) adds nothing; a log that cannot be written changes no exit code.
TEST_F(RunLogTest, EveryWayOutWritesTheLineOnce) {
  noteCallerKnown(door);
  noteShownRefusal(door, "|12the auto-msg string length has to be between 50 and 79|07");
  out.writable = false;
  EXPECT_EQ(runToExit([&] { exitNow(door, 255); }), 255);
  EXPECT_EQ(onlyLine(), std::string(kCallerColumns) +
                            "255 refused: the auto-msg string length has to be between 50 and 79");
  // The failed append counts as the one write: neither a retry nor the new exit code 0 may add a
  // line.
  log.finish(session, 0);
  EXPECT_EQ(out.lines.size(), 1u);

  // The first log is finished for good, so the second way out needs a new RunLog and its own
  // recording.
  RecordingLog second;
  RunLog fresh(second, clock);
  door.runLog = &fresh;
  // EACCES becomes DOS error 5, and that number is also the exit code expected below.
  const auto error = doorfile::FileError::fromErrno(EACCES, doorfile::FileOp::kWrite, "/bbs/WALLTAG.DAT");
  EXPECT_EQ(runToExit([&] { fatalFileError(door, error); }), 5);
  ASSERT_EQ(second.lines.size(), 1u);
  // Only the part from "exit" on is searched for, since this log was never told the caller and its
  // node and name columns are blank.
  EXPECT_NE(second.lines[0].find(" exit   5 file error: " + error.describe()), std::string::npos) << second.lines[0];
}

// The kit's three ending handlers still send exactly what they sent before, and the
// log learns from them why the session ended.
TEST_F(RunLogTest, WrappedHandlersSendTheSameBytesAndNameTheEnd) {
  struct Case {
    const char* name;
    // A pointer to member lets one case pick the same handler in both rigs.
    doorkit::EventHook doorkit::HookTable::*hook;
    std::string_view ending;
  };
  const Case cases[] = {
      {"carrier", &doorkit::HookTable::carrierLost, "  0 lost carrier"},
      {"inactivity", &doorkit::HookTable::inactivityTimeout, "  0 inactivity"},
      {"time limit", &doorkit::HookTable::timeLimitExceeded, "  0 time limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rig without a log gives the reference output for this handler.
    testing::DoorRig plain;
    plain.openAnsi(30);
    EXPECT_EQ(runToExit([&] { (plain.session.hooks.*c.hook)(plain.kit); }), 0);

    testing::DoorRig logged;
    RecordingLog lines;
    RunLog runLog(lines, logged.clock);
    // door.runLog is not set here: the wrapped handler notes the end and the exit hook writes the
    // line.
    installRunLogHooks(logged.kit, runLog);
    logged.openAnsi(30);
    runLog.callerKnown(bbsfile::NameChoice::kReal);
    EXPECT_EQ(runToExit([&] { (logged.session.hooks.*c.hook)(logged.kit); }), 0);

    EXPECT_EQ(logged.fossil.sent, plain.fossil.sent);
    EXPECT_EQ(logged.fossil.calls, plain.fossil.calls);
    EXPECT_EQ(logged.screenText(), plain.screenText());
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_TRUE(lines.lines[0].ends_with(c.ending)) << lines.lines[0];
  }
}

}  // namespace
}  // namespace walltag
