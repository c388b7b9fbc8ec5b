// Every way a call can end early, run for real: end of file, SIGHUP and SIGTERM at each
// wait, a last key sent with the hang-up, and the direct ends
// that leave the status line standing.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"
#include "tests/e2e/record_codec.h"

namespace e2e {
namespace {

using namespace hostile;

const StoredRecord kOldRecord = {"an older message", "", "", "Old Timer                ", "01/02/03", "04:05p"};

enum class How { kEndOfFile, kSighup, kSigterm };

void endCall(DoorRun& run, How how) {
  switch (how) {
    case How::kEndOfFile:
      run.hangUp();
      break;
    case How::kSighup:
      ::kill(run.pid(), SIGHUP);
      break;
    case How::kSigterm:
      ::kill(run.pid(), SIGTERM);
      break;
  }
}

// Each wait ends through `sessionClose` with lost carrier, and stores nothing.
TEST(HangupE2eTest, EveryWaitEndsOnEndOfFileSighupAndSigterm) {
  ignoreBrokenPipes();
  struct Case {
    std::string name;
    Where where;
    How how;
  };
  std::vector<Case> cases;
  const std::pair<Where, const char*> places[] = {
      {Where::kFirstQuestion, "first question"}, {Where::kLineEditor, "line editor"}, {Where::kPause, "pause"}};
  const std::pair<How, const char*> ways[] = {
      {How::kEndOfFile, "end of file"}, {How::kSighup, "SIGHUP"}, {How::kSigterm, "SIGTERM"}};
  for (const auto& [where, place] : places)
    for (const auto& [how, way] : ways) cases.push_back({std::string(way) + " at the " + place, where, how});

  runInParallel<Case>(cases, [](const Case& c) {
    DoorRun run;
    const std::string old = recordBytes(kOldRecord);
    const std::string drop = writeDoorFiles(run, remoteCaller(600), old);
    ASSERT_TRUE(run.start({drop}));
    ASSERT_TRUE(reach(run, c.where)) << run.describe();
    endCall(run, c.how);
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
    EXPECT_TRUE(run.console().contains(kLostCarrier)) << run.describe();
    EXPECT_EQ(run.readFile("WALLTAG.DAT"), old);
  });
}

// Today a local session would sit out the 180 s inactivity limit.
TEST(HangupE2eTest, SigtermEndsALocalSession) {
  DoorRun run;
  const std::string drop = writeDoorFiles(run, DoorSys{});
  ASSERT_TRUE(run.start({drop}));
  ASSERT_TRUE(run.console().waitForText(kQuestion, kDoorTimeout)) << run.describe();
  ::kill(run.pid(), SIGTERM);
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
  EXPECT_EQ(run.readFile("WALLTAG.DAT"), "");
}

// The answer and the hang-up leave the caller together: the answer arrived first, so
// the message is saved, every time.
TEST(HangupE2eTest, SaveAnswerSentWithTheHangUpIsStored) {
  ignoreBrokenPipes();
  struct Case {
    std::string name;
    std::string answer;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 4; ++i) {
    cases.push_back({"y, run " + std::to_string(i), "y"});
    cases.push_back({"Enter, run " + std::to_string(i), "\r"});
  }
  runInParallel<Case>(cases, [](const Case& c) {
    DoorRun run;
    const std::string drop = writeDoorFiles(run, remoteCaller(600));
    ASSERT_TRUE(run.start({drop}));
    ASSERT_TRUE(run.caller().waitForText(kQuestion, kDoorTimeout));
    run.send("y");
    ASSERT_TRUE(run.caller().waitForText(kInstruction, kDoorTimeout));
    run.send("last words\r\r");
    ASSERT_TRUE(run.caller().waitForText(kSaveQuestion, kDoorTimeout)) << run.describe();
    run.send(c.answer);
    run.hangUp();
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
    const auto records = parseRecords(run.readFile("WALLTAG.DAT").value_or(""));
    ASSERT_EQ(records.size(), 1u) << run.describe();
    EXPECT_EQ(records[0].lineA, "last words");
  });
}

// Exit 255 and 254 bypass `sessionClose`: the status line stays on the sysop's screen.
TEST(HangupE2eTest, DirectEndLeavesTheStatusLine) {
  DoorRun run;
  const std::string drop = writeDoorFiles(run, remoteCaller(600));
  ASSERT_TRUE(run.start({drop}));
  ASSERT_TRUE(reach(run, Where::kPause)) << run.describe();
  run.send(" ");
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitPlanned);
  const std::string status = run.console().rowText(25);
  EXPECT_NE(status.find("Joe Caller"), std::string::npos) << run.describe();
}

}  // namespace
}  // namespace e2e
