#include "app/pause_prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "app/door_rig.h"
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
  EXPECT_EQ(session.currentForeground, 8);
}

TEST_F(PausePromptTest, HangUpWhileAnimatingEndsTheSessionThroughTheKit) {
  fossil.carrier = false;
  try {
    pausePrompt(door);
    FAIL() << "the prompt returned to a dead line";
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_NE(screenText().find("* Lost Carrier!"), std::string::npos);
  EXPECT_LE(clock.sleptMs, 2100) << "one animation cycle and one idle wait";
}

TEST_F(PausePromptTest, TimeRunningOutWhileAnimatingEndsTheSessionThroughTheKit) {
  session.timeLeft = 3;
  try {
    pausePrompt(door);
    FAIL() << "the prompt outlived the caller's time";
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_NE(fossil.sent.find("* Daily time limit has been exceeded!"), std::string::npos);
  EXPECT_LE(clock.sleptMs, 5 * 1100);
}

}  // namespace
}  // namespace walltag
