#include "app/pause_prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "app/door.h"
#include "app/door_sink.h"
#include "app/local_sink.h"
#include "doorkit/kit.h"
#include "doorkit/lifecycle.h"
#include "doorkit/session.h"
#include "platform/console.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_process.h"
#include "platform/testing/recording_fossil.h"

namespace walltag {
namespace {

using platform::testing::ExitCalled;

class PausePromptTest : public ::testing::Test {
 protected:
  PausePromptTest() {
    doorkit::setLocalScreenHook(noScreen);
    doorkit::kitStartup(kit);
    doorkit::sessionOpen(kit, 1, 38400, 38400, "Test Caller", "Test Caller", 3600, doorkit::kAnsi, 25);
    fossil.sent.clear();
    clock.sleptMs = 0;
  }
  ~PausePromptTest() override { doorkit::setLocalScreenHook(nullptr); }
  static void noScreen() {}

  static int count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
  std::string localText() const {
    std::string text;
    for (int y = 1; y <= platform::Console::kRows; ++y)
      for (int x = 1; x <= platform::Console::kColumns; ++x) text.push_back(static_cast<char>(console.charAt(x, y)));
    return text;
  }

  platform::testing::FakeClock clock;
  platform::testing::FakeProcess process;
  platform::testing::RecordingFossil fossil;
  platform::Console console{clock};
  doorkit::Session session;
  doorkit::Kit kit{session, console, fossil, clock, process};
  DoorSink doorSink{kit};
  LocalSink localSink{console};
  Door door{kit, console, doorSink, localSink};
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
  EXPECT_NE(localText().find("* Lost Carrier!"), std::string::npos);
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
