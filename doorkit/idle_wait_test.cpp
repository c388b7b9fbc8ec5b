#include "doorkit/idle_wait.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "doorkit/key_input.h"
#include "doorkit/testing/started_kit_rig.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/recording_fossil.h"

namespace doorkit {
namespace {

using WatchedKitTest = testing::StartedKit;
using testing::RowWatcher;
using testing::padded;
using testing::rowOf;

// The waits outside readKey(): the full time unless the caller is gone, whatever keys come.
TEST_F(WatchedKitTest, WatchfulDelayEndsAtOnceOnlyWhenTheCallerIsGone) {
  struct Case {
    const char* name;
    std::int32_t baud;
    bool carrier;
    bool signalled;
    std::string incoming;
    std::int64_t slept;
  };
  const Case cases[] = {
      {"idle line", 2400, true, false, "", 250},
      {"a key arriving does not shorten it", 2400, true, false, "k", 250},
      {"lost carrier", 2400, false, false, "", 0},
      {"hang-up signal", 2400, true, true, "", 0},
      {"hang-up signal, local session", 0, true, true, "", 0},
      {"local session ignores the line", 0, false, false, "", 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sessionOpen(kit, 1, c.baud, c.baud, "a", "a", 3600, kAnsi, 25);
    fossil.carrier = c.carrier;
    fossil.signalled = c.signalled;
    fossil.incoming.assign(c.incoming.begin(), c.incoming.end());
    fossil.sent = "queued";
    clock.sleptMs = 0;
    watchfulDelay(kit, 250);
    EXPECT_EQ(clock.sleptMs, c.slept);
    EXPECT_EQ(fossil.drainedLength, 6u) << "what was written goes out before the wait";
    EXPECT_EQ(fossil.incoming.size(), c.incoming.size()) << "no key is taken";
  }
}

// Unwatched, the door wakes only for the watchdog's events, and each comes at the same
// clock moment, with the same figures, as with a screen that wakes it every second.
std::vector<std::string> watchdogEvents;
void recordEvent(Kit& kit, const char* name) {
  watchdogEvents.push_back(std::string(name) + " at " + std::to_string(kit.clock.milliseconds()) + " ms, left " +
                           std::to_string(kit.session.watchdog.timeLeft) + ", idle " +
                           std::to_string(kit.session.watchdog.inactivityCount));
}
struct WatchdogEnded {};

TEST_F(WatchedKitTest, UnwatchedWaitsKeepEveryWarningAndTimeoutExact) {
  struct Case {
    const char* name;
    std::int32_t timeLeft;
  };
  for (const Case& c : {Case{"inactivity: bells, then the timeout", 3600}, Case{"time: warning, then the limit", 100}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen[2];
    int sleeps[2] = {0, 0};
    for (const bool watched : {true, false}) {
      console.setHost(watched ? &watcher : nullptr);
      clock.nowMs = 9'000'300;
      sessionOpen(kit, 1, 2400, 2400, "a", "a", c.timeLeft, kAnsi, 25);
      fossil.sent.clear();
      session.hooks.lowTimeWarning = [](Kit& k) {
        recordEvent(k, "low time");
        k.session.watchdog.lowTimeWarned = true;
      };
      session.hooks.inactivityTimeout = [](Kit& k) {
        recordEvent(k, "inactivity");
        throw WatchdogEnded{};
      };
      session.hooks.timeLimitExceeded = [](Kit& k) {
        recordEvent(k, "time limit");
        throw WatchdogEnded{};
      };
      watchdogEvents.clear();
      int count = 0;
      clock.onSleep = [&](int) {
        ++count;
        // Two bells out and the third not yet: the bells' wait.
        if (std::count(fossil.sent.begin(), fossil.sent.end(), '\a') == 2)
          watchdogEvents.push_back("bells at " + std::to_string(clock.nowMs) + " ms");
      };
      EXPECT_THROW(readKey(kit), WatchdogEnded);
      clock.onSleep = nullptr;
      watchdogEvents.push_back("sent " + fossil.sent);
      seen[watched ? 0 : 1] = watchdogEvents;
      sleeps[watched ? 0 : 1] = count;
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_GE(seen[0].size(), 3u) << "two events and the output";
    EXPECT_LT(sleeps[1], 6) << "woken only for the events, not every second (" << sleeps[0] << " with a screen)";
  }
}

// A line with a real descriptor to wait on.
class DescriptorFossil final : public platform::Fossil {
 public:
  std::uint16_t initialize(int) override { return kInitOk; }
  void driverInfo(int, platform::DriverInfo&) override {}
  void transmit(int, std::uint8_t) override {}
  std::uint8_t receive(int) override { return 0; }
  std::uint16_t status(int) override { return statusAnswer; }
  void flushOutput(int) override {}
  void deinitialize(int) override {}
  int inputDescriptor() const override { return descriptor; }
  void drain() override { ++drains; }
  int descriptor = -1;
  int drains = 0;
  std::uint16_t statusAnswer = kStatusCarrier;
};

class IdleWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(pipeFds), 0);
    setLocalScreenHook([] {});
    kitStartup(kit);
    clock.nowMs = 5'000'900;  // 100 ms before the next whole second
  }
  void TearDown() override {
    for (const int fd : pipeFds)
      if (fd >= 0) ::close(fd);
    setLocalScreenHook(nullptr);
  }
  // Real milliseconds that waitForInputOrNextEvent took.
  long long timedRelease() {
    const auto start = std::chrono::steady_clock::now();
    waitForInputOrNextEvent(kit);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  }
  void makeReadable() { ASSERT_EQ(::write(pipeFds[1], "k", 1), 1); }

  int pipeFds[2] = {-1, -1};
  platform::testing::FakeClock clock;
  platform::Console console{clock};
  DescriptorFossil fossil;
  platform::testing::FakeProcess process;
  Session session;
  Kit kit{session, console, fossil, clock, process};
  RowWatcher host;
};

TEST_F(IdleWaitTest, WithoutDescriptorsSleepsToTheNextWholeSecond) {
  waitForInputOrNextEvent(kit);
  EXPECT_EQ(clock.sleptMs, 100);
  EXPECT_EQ(clock.nowMs, 5'001'000);
  EXPECT_EQ(fossil.drains, 1);
}

TEST_F(IdleWaitTest, ALocalSessionIgnoresTheLine) {
  console.setHost(&host);  // a shown screen: passes once a second
  sessionOpen(kit, 1, 0, 0, "a", "a", 100, kAnsi, 25);
  fossil.descriptor = pipeFds[0];
  makeReadable();
  waitForInputOrNextEvent(kit);
  EXPECT_EQ(clock.sleptMs, 100);
}

TEST_F(IdleWaitTest, CallerInputEndsTheWaitAtOnce) {
  sessionOpen(kit, 1, 2400, 2400, "a", "a", 100, kAnsi, 25);
  clock.nowMs = 7'000'000;  // a whole second away
  fossil.descriptor = pipeFds[0];
  makeReadable();
  EXPECT_LT(timedRelease(), 500);
  EXPECT_EQ(clock.sleptMs, 1000);  // only the wait after the driver's start
}

TEST_F(IdleWaitTest, TheLinesEndEndsTheWaitAtOnce) {
  sessionOpen(kit, 1, 2400, 2400, "a", "a", 100, kAnsi, 25);
  clock.nowMs = 7'000'000;
  fossil.descriptor = pipeFds[0];
  ::close(pipeFds[1]);  // the caller hung up: end of file
  pipeFds[1] = -1;
  EXPECT_LT(timedRelease(), 500);
}

// A key the line read in while the pass looked at it no longer shows on the descriptor:
// the pass must not then sleep on with the key unread.
TEST_F(IdleWaitTest, KeyAlreadyInTheDriverSkipsTheWait) {
  sessionOpen(kit, 1, 2400, 2400, "a", "a", 100, kAnsi, 25);
  clock.nowMs = 7'000'000;
  fossil.descriptor = pipeFds[0];  // nothing more in the system
  fossil.statusAnswer = platform::Fossil::kStatusCarrier | platform::Fossil::kStatusReceiveReady;
  EXPECT_LT(timedRelease(), 500);
  EXPECT_EQ(clock.sleptMs, 1000);  // only the wait after the driver's start
}

// With no screen shown the wait lasts until the second whose charge brings the next
// warning or timeout; with one shown, the figures move once a second.
TEST_F(IdleWaitTest, UnwatchedWaitLastsUntilTheNextWatchdogEvent) {
  struct Case {
    const char* name;
    bool watched;
    std::int32_t timeLeft;
    std::uint16_t limit;
    std::int32_t idle;
    std::uint8_t bellRung;
    std::uint8_t accounting;
    std::int64_t slept;  // from 100 ms before the next whole second
  };
  const Case cases[] = {
      {"watched", true, 3600, 180, 0, 0, 1, 100},
      {"inactivity warning next", false, 3600, 180, 0, 0, 1, 119'100},
      {"low-time warning next", false, 90, 180, 0, 0, 1, 29'100},
      {"time limit next, already warned", false, 50, 180, 0, 0, 1, 49'100},
      {"no inactivity limit", false, 3600, 0, 0, 0, 1, 3'539'100},
      {"bells due in this pass", false, 3600, 180, 130, 0, 1, 100},
      {"bells rung: the timeout next", false, 3600, 180, 130, 1, 1, 49'100},
      {"no time left", false, 0, 180, 0, 0, 1, 100},
      {"accounting off: the hourly wake", false, 3600, 180, 0, 0, 0, 3'599'100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.setHost(c.watched ? &host : nullptr);
    clock.nowMs = 5'000'900;
    sessionOpen(kit, 1, 0, 0, "a", "a", c.timeLeft, kAnsi, 25);
    session.options.inactivityLimit = c.limit;
    session.watchdog.inactivityCount = c.idle;
    session.watchdog.inactivityBell = c.bellRung;
    session.watchdog.lowTimeWarned = c.timeLeft <= 60;
    session.options.timeAccounting = c.accounting;
    clock.sleptMs = 0;
    waitForInputOrNextEvent(kit);
    EXPECT_EQ(clock.sleptMs, c.slept);
  }
}

TEST_F(IdleWaitTest, LocalKeysEndTheWaitAtOnce) {
  console.setHost(&host);
  host.descriptor = pipeFds[0];
  clock.nowMs = 7'000'000;
  makeReadable();
  EXPECT_LT(timedRelease(), 500);
  EXPECT_EQ(clock.sleptMs, 0);
}

TEST_F(IdleWaitTest, IdleDescriptorsWaitUntilTheSecondEnds) {
  console.setHost(&host);
  host.descriptor = pipeFds[0];
  EXPECT_GE(timedRelease(), 90);
  // A descriptor at its end reads ready for ever: it must not turn the wait into a spin.
  ::close(pipeFds[1]);
  pipeFds[1] = -1;
  const long long ms = timedRelease();
  EXPECT_GE(ms, 90);
  EXPECT_LT(ms, 1000);
}

}  // namespace
}  // namespace doorkit
