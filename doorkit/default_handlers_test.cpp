/*
 * Calls the handlers directly on a started kit and compares the bytes sent, the driver calls, the
 * exit code and the console colour. The endings run through exitCodeOf(), while the warning has to
 * return with the session still open.
 */
#include "doorkit/default_handlers.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/testing/started_kit_rig.h"
#include "platform/testing/recording_fossil.h"

namespace doorkit {
namespace {

using DefaultHandlersTest = testing::StartedKit;
using testing::exitHookCalls;
using testing::localScreenShown;
using testing::padded;
using testing::rowOf;

TEST_F(DefaultHandlersTest, EndingHandlersTellTheCallerAndClose) {
  struct Case {
    const char* label;
    void (*handler)(Kit&);
    std::int32_t timeLeft;
    std::string text;
  };
  const Case cases[] = {
      {"inactivity", defaultInactivityTimeout, 100, "\r\n* Keyboard inactivity timeout!\r\n"},
      {"time limit", defaultTimeLimitExceeded, -5,
       "-00:00:05\r\n\r\n* Daily time limit has been exceeded!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    openRemote();
    session.watchdog.timeLeft = c.timeLeft;
    // Cleared after openRemote(), so that only the handler's own calls and bytes are compared.
    fossil.calls.clear();
    fossil.sent.clear();
    EXPECT_EQ(exitCodeOf(c.handler), 0);
    EXPECT_NE(fossil.sent.find("\x1B["), std::string::npos) << "light red is sent first";
    // A missing text gives npos, the largest value, and would pass this comparison; the next check
    // rules that out.
    EXPECT_LT(fossil.sent.find("\x1B["), fossil.sent.find(c.text));
    EXPECT_NE(fossil.sent.find(c.text), std::string::npos);
    // The flush has to come before the deinit, so that the last message leaves while the line is
    // still open.
    EXPECT_EQ(fossil.calls, (std::vector<std::string>{"flush 1", "deinit 1"}));
    EXPECT_EQ(console.attribute() & 0x0F, 7);
  }
}

TEST_F(DefaultHandlersTest, LowTimeWarningRingsWarnsAndRestoresTheColour) {
  openRemote();
  // Differs from the handler's light red, so a colour that was not restored would show.
  console.setAttribute(0x1E);
  fossil.sent.clear();
  defaultLowTimeWarning(kit);
  const std::string warning = "\r\n* You have less then 1 minute left online!\r\n";
  EXPECT_EQ(fossil.sent.rfind("\a\a", 0), 0u);
  EXPECT_NE(fossil.sent.find(warning), std::string::npos);
  EXPECT_TRUE(session.watchdog.lowTimeWarned);
  EXPECT_EQ(console.attribute(), 0x1E);
  EXPECT_EQ(process.exitCode, -1);
}

}  // namespace
}  // namespace doorkit
