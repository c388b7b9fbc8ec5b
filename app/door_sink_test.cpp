#include "app/door_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "app/pipe_codes.h"
#include "doorkit/kit.h"
#include "doorkit/lifecycle.h"
#include "doorkit/session.h"
#include "platform/console.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_process.h"
#include "platform/testing/recording_fossil.h"

namespace walltag {
namespace {

class DoorSinkTest : public ::testing::Test {
 protected:
  DoorSinkTest() {
    doorkit::setLocalScreenHook(noScreen);  // a local session must not paint the test's terminal
    doorkit::kitStartup(kit);
  }
  ~DoorSinkTest() override { doorkit::setLocalScreenHook(nullptr); }

  static void noScreen() {}

  void openAnsi() {
    doorkit::sessionOpen(kit, 1, 2400, 2400, "Test Caller", "Test Caller", 3600, doorkit::kAnsi, 25);
    fossil.sent.clear();
  }

  std::string row(int y) const {
    std::string text;
    for (int x = 1; x <= platform::Console::kColumns; ++x) text.push_back(static_cast<char>(console.charAt(x, y)));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  platform::testing::FakeClock clock;
  platform::testing::FakeProcess process;
  platform::testing::RecordingFossil fossil;
  platform::Console console{clock};
  doorkit::Session session;
  doorkit::Kit kit{session, console, fossil, clock, process};
  DoorSink sink{kit};
};

TEST_F(DoorSinkTest, PipeTextReachesCallerAndMirror) {
  openAnsi();
  interpret("|14no|17!", sink);
  sink.endLine();
  EXPECT_EQ(fossil.sent, "\x1B[1;33;40mno\x1B[44m!\r\n");
  EXPECT_EQ(row(1), "no!");
  EXPECT_EQ(console.attributeAt(1, 1), 0x0E);
  EXPECT_EQ(console.attributeAt(3, 1), 0x1E);
  EXPECT_EQ(console.whereY(), 2);
}

TEST_F(DoorSinkTest, WritesNothingBeforeTheSessionOpens) {
  interpret("|14no|17!", sink);
  sink.endLine();
  EXPECT_EQ(fossil.sent, "");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(console.whereY(), 1);
  EXPECT_EQ(console.attribute(), 0x07);
  EXPECT_EQ(session.errorCode, doorkit::kErrNoSession);
}

}  // namespace
}  // namespace walltag
