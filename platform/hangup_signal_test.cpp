#include "platform/hangup_signal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include "platform/clock.h"
#include "platform/input_wait.h"
#include "platform/testing/in_child.h"

namespace platform {
namespace {

using platform::testing::inChild;

constexpr int kLongMs = 20'000;  // a wait that did not wake would outlast the test's timeout

// A signal that came before the wait began must still end it: nothing is lost in between.
TEST(HangupSignalTest, SignalBeforeAWaitEndsItAtOnce) {
  for (const int sig : {SIGHUP, SIGTERM}) {
    const int status = inChild([sig] {
      installHangupSignals();
      if (hangupSignalled()) return 2;
      int fds[2];
      if (::pipe(fds) != 0) return 3;
      ::kill(::getpid(), sig);
      if (!hangupSignalled()) return 4;
      SystemClock clock;
      const std::int64_t began = clock.milliseconds();
      if (waitForInput(fds[0], -1, kLongMs) != InputWait::kWoken) return 5;
      if (waitForInput(-1, fds[0], kLongMs) != InputWait::kWoken) return 6;
      clock.sleepMilliseconds(kLongMs);
      return clock.milliseconds() - began < kLongMs ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << " killed the process";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << sig;
  }
}

// The pipe must never take a low descriptor, which a BBS may name as the caller's line.
TEST(HangupSignalTest, PipeStaysClearOfLowDescriptors) {
  const int status = inChild([] {
    installHangupSignals();
    return hangupDescriptor() >= 256 ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(InputWaitTest, LinesEndWakesTheWaitButADeadKeyboardDoesNot) {
  int line[2];
  int keyboard[2];
  ASSERT_EQ(::pipe(line), 0);
  ASSERT_EQ(::pipe(keyboard), 0);
  ::close(keyboard[1]);  // at its end for ever
  EXPECT_EQ(waitForInput(line[0], keyboard[0], 50), InputWait::kTimedOut);
  ::close(line[1]);
  EXPECT_EQ(waitForInput(line[0], keyboard[0], kLongMs), InputWait::kWoken);
  EXPECT_EQ(waitForInput(-1, -1, kLongMs), InputWait::kNoDescriptor);
  ::close(line[0]);
  ::close(keyboard[0]);
}

}  // namespace
}  // namespace platform
