#include "app/pause_prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "app/testing/door_rig.h"
#include "platform/testing/fake_process.h"

namespace walltag {
namespace {

using platform::testing::ExitCalled;

class PausePromptTest : public ::testing::Test, protected testing::DoorRig {
 protected:
  PausePromptTest() { openAnsi(); }

  static int count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
};

TEST_F(PausePromptTest, WaitingKeysEndItAfterOneCycleWithoutWaitingAndAreAllDrained) {
  fossil.incoming = {'\r', '\n', 'x'};
  pausePrompt(door);
  EXPECT_EQ(count(fossil.sent, "pause"), 2) << "both colourings, once each";
  EXPECT_EQ(fossil.sent.substr(0, 5), "\x1B[32C");
  EXPECT_EQ(fossil.sent.substr(fossil.sent.size() - 2), "\r\n");
  EXPECT_EQ(clock.sleptMs, 0);
  EXPECT_TRUE(fossil.incoming.empty());
  // The second colouring stays in force: dark grey.
  EXPECT_EQ(session.terminal.currentForeground, 8);
}

TEST_F(PausePromptTest, HangUpWhileAnimatingEndsTheSessionThroughTheKitWithoutWaiting) {
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGHUP" : "end of file");
    fossil.carrier = bySignal;
    fossil.signalled = bySignal;
    clock.sleptMs = 0;
    console.clearScreen();
    try {
      pausePrompt(door);
      FAIL() << "the prompt returned to a dead line";
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.code, 0);
    }
    EXPECT_NE(screenText().find("* Lost Carrier!"), std::string::npos);
    EXPECT_EQ(clock.sleptMs, 0) << "every wait ends at once on a hang-up";
    openAnsi();
  }
}

// A key that came with the hang-up ends the prompt; the session then ends through
// lost carrier instead of running on to the door's own end.
TEST_F(PausePromptTest, KeyThenHangUpEndsThroughLostCarrier) {
  fossil.incoming = {' '};
  fossil.carrier = false;
  EXPECT_THROW(pausePrompt(door), ExitCalled);
  EXPECT_TRUE(fossil.incoming.empty());
  EXPECT_NE(screenText().find("* Lost Carrier!"), std::string::npos);
}

// A caller streaming at full speed: the drain takes what was waiting, then ends.
TEST_F(PausePromptTest, FloodAfterTheKeyIsNotDrainedForEver) {
  fossil.incoming.assign(40, 'f');
  fossil.flood = true;
  pausePrompt(door);
  EXPECT_LE(fossil.receiveCalls, 41) << "the key, then the 40 waiting when the drain began";
  EXPECT_EQ(fossil.sent.substr(fossil.sent.size() - 2), "\r\n");
}

TEST_F(PausePromptTest, TimeRunningOutWhileAnimatingEndsTheSessionThroughTheKit) {
  session.watchdog.timeLeft = 3;
  try {
    pausePrompt(door);
    FAIL() << "the prompt outlived the caller's time";
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_NE(fossil.sent.find("* Daily time limit has been exceeded!"), std::string::npos);
  EXPECT_LE(clock.sleptMs, 5 * 1100);
}

// A caller whose hang-up never reaches the door: the prompt ends through the inactivity
// handler after the limit every other wait keeps, not at the time limit an hour on.
TEST_F(PausePromptTest, IdleToTheInactivityLimitEndsThroughTheInactivityHandler) {
  ASSERT_EQ(session.options.inactivityLimit, 180);
  try {
    pausePrompt(door);
    FAIL() << "the prompt outlived the inactivity limit";
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_NE(fossil.sent.find("* Keyboard inactivity timeout!"), std::string::npos);
  EXPECT_EQ(fossil.sent.find("* Daily time limit has been exceeded!"), std::string::npos);
  EXPECT_EQ(session.watchdog.inactivityCount, 180);
  EXPECT_GE(clock.sleptMs, 179'000);
  EXPECT_LE(clock.sleptMs, 182'000) << "within a cycle and a second of the limit";
}

}  // namespace
}  // namespace walltag
