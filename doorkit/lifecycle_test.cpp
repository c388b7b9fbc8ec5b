/*
 * Drives start-up, session open and close, the waits and the default handlers against a fake
 * clock, fake process and recorded or pipe-backed line, then checks the session record, the screen
 * cells, the driver calls and the milliseconds slept. LifecycleTest uses a recording driver, so
 * its waits cost no real time: they show up as sleptMs on the fake clock. TimeSliceTest puts real
 * pipe descriptors under the same Kit and times the wait with the steady clock where waking on
 * input matters. Both fixtures call kitStartup before a test body runs, because the tests rely on
 * its start values. Hooks are plain functions without captures, so what they record goes into
 * namespace-level variables that must be reset between uses.
 */
#include "doorkit/lifecycle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "doorkit/key_input.h"
#include "doorkit/status_line.h"
#include "doorkit/testing/kit_rig.h"
#include "platform/console.h"
#include "platform/local_screen.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_process.h"
#include "platform/testing/recording_fossil.h"

namespace doorkit {
namespace {

using platform::testing::ExitCalled;

// Reads the console's cells, not what was last painted. Columns count from 1 while the returned
// string counts from 0, so screen column 2 is index 1 in the checks below.
std::string rowOf(const platform::Console& console, int y) {
  std::string out;
  for (int x = 1; x <= 80; ++x) out.push_back(static_cast<char>(console.charAt(x, y)));
  return out;
}

// "Linux v", the major version, ".", the minor version in at least two digits.
bool isOsDescription(const std::string& text) {
  const std::string prefix = "Linux v";
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // prefix test.
  if (text.rfind(prefix, 0) != 0) return false;
  const std::size_t dot = text.find('.', prefix.size());
  // Rejects a missing dot, an empty major version and a minor of one digit: "Linux v6.08" passes,
  // "Linux v6.8" does not.
  if (dot == std::string::npos || dot == prefix.size() || text.size() - dot - 1 < 2) return false;
  // Just the first dot is exempt, so a second one, as in "Linux v6.08.1", fails as a non-digit.
  for (std::size_t i = prefix.size(); i < text.size(); ++i)
    if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

// The text may be at most 80 characters long, because the subtraction is unsigned and would wrap
// round.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Keeps what row 25 showed each time the screen was painted (the waits paint first).
class RowWatcher final : public platform::ConsoleHost {
 public:
  // A snapshot is taken per paint, so a message that is later overwritten can still be checked.
  // The attribute comes from column 1 alone.
  void present(const platform::Console& console) override {
    painted.push_back(rowOf(console, 25));
    attributes.push_back(console.attributeAt(1, 25));
  }
  void pollKeys(platform::Console&) override {}
  void beep() override {}
  // With -1 there is nothing to wait on; a test that needs local input puts a pipe's read end
  // here.
  int inputDescriptor() const override { return descriptor; }

  std::vector<std::string> painted;
  std::vector<std::uint8_t> attributes;
  int descriptor = -1;
};

// These counters stand outside the fixture because a hook without captures cannot reach its
// members. SetUp sets them back to zero for each test.
int localScreenShown = 0;
int exitHookCalls = 0;

class LifecycleTest : public ::testing::Test, protected testing::KitRig {
 protected:
  void SetUp() override {
    localScreenShown = 0;
    exitHookCalls = 0;
    setLocalScreenHook([] { ++localScreenShown; });
    console.setHost(&watcher);
    // An attribute unlike the start value, so that StartValues can tell that kitStartup really
    // sets 0x07.
    console.setAttribute(0x4E);
    kitStartup(kit);
    // Drops what start-up may have painted, so the list holds the test's own paints.
    watcher.painted.clear();
  }
  // The local screen hook is not part of the Kit and would otherwise stay installed after the
  // fixture is gone.
  void TearDown() override { setLocalScreenHook(nullptr); }

  // The baud rate of 0 is what makes the session local; openRemote differs by passing 2400.
  void openLocal() { sessionOpen(kit, 0, 0, 0, "John Doe", "John Doe", 3600, kAnsi, 25); }
  void openRemote(std::uint8_t statusRow = 25) {
    sessionOpen(kit, 2, 2400, 2400, "John Doe", "Sysop", 3600, kAnsi, statusRow);
  }
  // Ending the program arrives here as an ExitCalled exception carrying the exit code. An action
  // that returns normally adds a failure and gives -1, so the caller's comparison with a real code
  // fails too.
  int exitCodeOf(void (*action)(Kit&)) {
    try {
      action(kit);
    } catch (const ExitCalled& e) {
      return e.code;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  RowWatcher watcher;
};

TEST_F(LifecycleTest, StartValues) {
  const Session& s = session;
  EXPECT_EQ(console.attribute(), 0x07);
  EXPECT_EQ(s.lastCallDate.str(), "01/01/80");
  EXPECT_EQ(s.homePhone.str(), "000-000-0000");
  EXPECT_EQ(s.dataPhone.str(), "000-000-0000");
  EXPECT_EQ(s.userName.str(), "");
  EXPECT_EQ(s.pageLength, 25);
  EXPECT_EQ(s.emulation, kPlain);
  EXPECT_EQ(s.plainColourLock, 1);
  EXPECT_EQ(s.localBell, 1);
  EXPECT_EQ(s.idleRelease, 1);
  EXPECT_EQ(s.showNode, 0);
  EXPECT_EQ(s.localInput, 1);
  EXPECT_EQ(s.remoteInput, 1);
  EXPECT_EQ(s.localEcho, 1);
  EXPECT_EQ(s.remoteOutput, 1);
  EXPECT_EQ(s.blink, 0);
  EXPECT_EQ(s.waitForKey, 1);
  EXPECT_EQ(s.timeAccounting, 1);
  EXPECT_EQ(s.inactivityLimit, 180);
  EXPECT_EQ(s.nodeNumber, 1);
  EXPECT_EQ(s.drawnStatusRow, 0);
  EXPECT_EQ(s.statusGap, 1);
  EXPECT_EQ(s.statusRow, 25);
  EXPECT_EQ(s.exitCode, 0);
  EXPECT_EQ(s.errorCode, kErrNone);
  EXPECT_EQ(s.sessionOpen, 0);
  EXPECT_EQ(s.online, 0);
  EXPECT_EQ(s.productName.str(), "bmFossil Driver Unit");
  EXPECT_EQ(s.productVersion.str(), "1.02");
  EXPECT_EQ(s.productAuthor.str(), "Quennell");
  std::string printable;
  // Builds the 95 characters from space to tilde. The loop stops when c reaches 127, which still
  // fits a signed char.
  for (char c = ' '; c <= '~'; ++c) printable.push_back(c);
  EXPECT_EQ(s.allowedCharacters.str(), printable);

  EXPECT_EQ(s.multitasker, kNoMultitasker);
  EXPECT_EQ(s.shareFlag, 0);
  EXPECT_TRUE(isOsDescription(s.osDescription.str())) << s.osDescription.str();
  // The expected colours depend on the console the test runs on, so either branch may be the one
  // checked.
  if (platform::consoleHasColours()) {
    EXPECT_EQ(s.statusColours, kColourStatusColours);
    EXPECT_EQ(s.monochrome, 0);
  } else {
    for (const std::uint8_t c : s.statusColours) EXPECT_EQ(c, kMonochromeStatusColour);
    EXPECT_EQ(s.monochrome, 1);
  }

  EXPECT_EQ(s.hooks.localKeyFilter, &defaultKeyFilter);
  EXPECT_EQ(s.hooks.remoteKeyFilter, &defaultKeyFilter);
  EXPECT_EQ(s.hooks.lowTimeWarning, &defaultLowTimeWarning);
  EXPECT_EQ(s.hooks.carrierLost, &defaultCarrierLost);
  EXPECT_EQ(s.hooks.inactivityTimeout, &defaultInactivityTimeout);
  EXPECT_EQ(s.hooks.timeLimitExceeded, &defaultTimeLimitExceeded);
  // These two need only be present; unlike the six above, they are not compared with a named
  // default.
  ASSERT_NE(s.hooks.exitHook, nullptr);
  ASSERT_NE(s.hooks.openHook, nullptr);
  // The default filter hands a key back unchanged, including 0.
  EXPECT_EQ(defaultKeyFilter(kit, 'x'), 'x');
  EXPECT_EQ(defaultKeyFilter(kit, 0), 0);
}

TEST_F(LifecycleTest, LocalOpenMakesNoDriverCallAndDoesNotWait) {
  // An earlier error is planted to show that a local open leaves errorCode alone, whereas a remote
  // open sets it.
  session.errorCode = kErrDropFile;
  openLocal();
  EXPECT_TRUE(fossil.calls.empty());
  EXPECT_EQ(clock.sleptMs, 0);
  // Port 0 is stored as 1, the lowest port number the record takes.
  EXPECT_EQ(session.portNumber, 1);
  EXPECT_EQ(session.baudRate, 0);
  EXPECT_EQ(session.errorCode, kErrDropFile);
  EXPECT_EQ(session.sessionOpen, 1);
  EXPECT_EQ(session.online, 1);
  EXPECT_EQ(session.localBell, 1);
  EXPECT_EQ(session.drawnStatusRow, 25);
  EXPECT_EQ(rowOf(console, 25).substr(1, 8), "John Doe");
  EXPECT_EQ(rowOf(console, 25).substr(48, 5), "Local");
  // With the status line on row 25 the text window ends at row 23, so row 24 stays out of the
  // caller's text as well.
  EXPECT_EQ(console.window().y2, 23);
  EXPECT_EQ(localScreenShown, 1);
}

TEST_F(LifecycleTest, RemoteOpenInitializesTheDriverAndShowsItsName) {
  openRemote();
  // Session ports count from 1 and driver ports from 0, so port 2 appears as 1 in the driver
  // calls.
  EXPECT_EQ(fossil.calls, (std::vector<std::string>{"init 1", "info 1"}));
  EXPECT_EQ(clock.sleptMs, 1000);
  EXPECT_EQ(session.errorCode, kErrNone);
  EXPECT_EQ(session.driverIdentification.str(), "Recording test driver");
  EXPECT_EQ(session.fossilLevel, 5);
  EXPECT_EQ(session.driverRevision, 1);
  EXPECT_EQ(session.localBell, 0);
  EXPECT_EQ(localScreenShown, 0);
  // The driver's name stands on the status row while the door waits, in the row fill.
  ASSERT_FALSE(watcher.painted.empty());
  // The last paint happened during the one-second wait. The status line drawn afterwards is in the
  // console's cells but not yet painted, which is why this check reads the watcher and the later
  // ones read the console.
  EXPECT_EQ(watcher.painted.back(), padded(" Driver: Recording test driver"));
  EXPECT_EQ(watcher.attributes.back(), session.statusColours[kColRowFill]);
  // Then the status line covers it.
  EXPECT_EQ(rowOf(console, 25).substr(1, 14), "Sysop  John Do");
  EXPECT_EQ(rowOf(console, 25).substr(49, 4), "2400");
}

TEST_F(LifecycleTest, FailedInitializeGivesErrorCode2AndStillWaits) {
  // An answer of 0 counts as a failed start. No information call follows, and the session opens
  // all the same with its baud rate kept, so it does not turn into a local one.
  fossil.initAnswer = 0;
  openRemote();
  EXPECT_EQ(fossil.calls, (std::vector<std::string>{"init 1"}));
  EXPECT_EQ(session.errorCode, kErrNoDriver);
  EXPECT_EQ(clock.sleptMs, 1000);
  EXPECT_EQ(session.driverIdentification.str(), "");
  EXPECT_EQ(session.sessionOpen, 1);
  EXPECT_EQ(session.baudRate, 2400);
  ASSERT_FALSE(watcher.painted.empty());
  EXPECT_EQ(watcher.painted.back(), padded(" Initializing Fossil Communications Driver... "));
  // The next caller-facing operation clears it.
  EXPECT_TRUE(requireOpenSession(kit));
  EXPECT_EQ(session.errorCode, kErrNone);
}

TEST_F(LifecycleTest, RemoteOpenWithoutStatusRowShowsNoMessage) {
  openRemote(0);
  EXPECT_EQ(fossil.calls, (std::vector<std::string>{"init 1", "info 1"}));
  EXPECT_EQ(clock.sleptMs, 1000);
  // Row 25 must stay blank in each paint, yet the driver is started and the one-second wait still
  // takes place.
  for (const std::string& painted : watcher.painted) EXPECT_EQ(painted, std::string(80, ' '));
  // Without a status row the window reaches down to row 25.
  EXPECT_EQ(console.window().y2, 25);
}

TEST_F(LifecycleTest, OpenTakesTheCallersValues) {
  struct Case {
    std::int32_t timeLeft;
    std::int32_t stored;
  };
  // Times above 60000 are stored as 59999, not as 60000: 60001 becomes 59999 while 60000 itself is
  // kept. Zero and negative times pass through unchanged.
  const Case cases[] = {{60001, 59999}, {1965406, 59999}, {60000, 60000}, {59999, 59999},
                        {0, 0},         {-10, -10},       {std::numeric_limits<std::int32_t>::max(), 59999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeLeft);
    // A negative port becomes 1, and the name of 40 characters is cut to the 35 the record holds.
    // The baud rate of 0 keeps the driver and its wait out of this loop.
    sessionOpen(kit, -3, 0, 14400, std::string(40, 'n'), "Alias", c.timeLeft, kAvatar, 25);
    EXPECT_EQ(session.timeLeft, c.stored);
    EXPECT_EQ(session.portNumber, 1);
    EXPECT_EQ(session.connectRate, 14400);
    EXPECT_EQ(session.userName.str(), std::string(35, 'n'));
    EXPECT_EQ(session.alias.str(), "Alias");
    EXPECT_EQ(session.emulation, kAvatar);
  }
}

TEST_F(LifecycleTest, OpenFromTheRecordStartsTheClock) {
  session.portNumber = 0;
  session.baudRate = 0;
  session.connectRate = 2400;
  session.userName.assign("CORPORAL CLEGG");
  session.alias.assign("CORPORAL CLEGG");
  // The values set in the record go through the same limits as the arguments of sessionOpen: this
  // one must come out as 59999, and port 0 as 1.
  session.timeLeft = 1965406;
  session.emulation = kAnsi;
  session.inactivityCount = 99;
  // Moves the clock on after start-up, so that a reading left over from then would differ from the
  // one the open must take.
  clock.advanceSeconds(123);
  sessionOpenFromRecord(kit, 25);
  EXPECT_EQ(session.userName.str(), "CORPORAL CLEGG");
  EXPECT_EQ(session.alias.str(), "CORPORAL CLEGG");
  EXPECT_EQ(session.timeLeft, 59999);
  EXPECT_EQ(session.connectRate, 2400);
  EXPECT_EQ(session.portNumber, 1);
  EXPECT_EQ(session.lastClockReading, clock.seconds());
  EXPECT_EQ(session.inactivityCount, 0);
  EXPECT_TRUE(fossil.calls.empty());
}

TEST_F(LifecycleTest, OpenHookRunsFirst) {
  session.hooks.openHook = [](Kit& k) {
    // Nothing of the new session is in place yet.
    EXPECT_EQ(k.session.sessionOpen, 0);
    // The open passes status row 1, so seeing the start value 25 shows that the hook runs before
    // the arguments are stored.
    EXPECT_EQ(k.session.statusRow, 25);
    k.session.exitCode = 42;
  };
  sessionOpen(kit, 1, 0, 0, "a", "a", 10, kAnsi, 1);
  // What the hook puts in exitCode survives the rest of the open.
  EXPECT_EQ(session.exitCode, 42);
  EXPECT_EQ(session.statusRow, 1);
}

TEST_F(LifecycleTest, CloseOfAnOnlineRemoteSessionReleasesTheDriver) {
  openRemote();
  // Forgets the open's own driver calls, leaving just those made by the close.
  fossil.calls.clear();
  session.exitCode = 3;
  session.hooks.exitHook = [](Kit&) { ++exitHookCalls; };
  console.setAttribute(0x4E);
  const std::int64_t slept = clock.sleptMs;
  EXPECT_EQ(exitCodeOf([](Kit& k) { sessionClose(k); }), 3);
  // Output is flushed before the driver is released; the 500 ms wait belongs to this path, as the
  // local and lost-carrier closes sleep for nothing.
  EXPECT_EQ(fossil.calls, (std::vector<std::string>{"flush 1", "deinit 1"}));
  EXPECT_EQ(clock.sleptMs - slept, 500);
  EXPECT_EQ(rowOf(console, 25), std::string(80, ' '));
  EXPECT_EQ(console.attributeAt(1, 25), 0x07);
  EXPECT_EQ(console.attribute(), 0x47);  // foreground 7, background kept
  EXPECT_EQ(exitHookCalls, 1);
  EXPECT_EQ(process.exitCode, 3);
}

TEST_F(LifecycleTest, CloseAfterLostCarrierMakesNoDriverCall) {
  openRemote();
  fossil.calls.clear();
  fossil.sent.clear();
  const std::int64_t slept = clock.sleptMs;
  // The handler marks the session offline before closing, so the close skips the flush, the
  // release and the wait. The message goes to the local console alone, as the empty sent text
  // shows.
  EXPECT_EQ(exitCodeOf(defaultCarrierLost), 0);
  EXPECT_TRUE(fossil.calls.empty());
  EXPECT_TRUE(fossil.sent.empty());
  EXPECT_EQ(clock.sleptMs, slept);
  EXPECT_EQ(session.online, 0);
  EXPECT_EQ(rowOf(console, 25), std::string(80, ' '));
  EXPECT_NE(console.transcript().find("\n* Lost Carrier!\n"), std::string_view::npos);
}

TEST_F(LifecycleTest, CloseOfALocalSessionMakesNoDriverCall) {
  openLocal();
  EXPECT_EQ(exitCodeOf([](Kit& k) { sessionClose(k); }), 0);
  EXPECT_TRUE(fossil.calls.empty());
  EXPECT_EQ(clock.sleptMs, 0);
}

TEST_F(LifecycleTest, CloseBlanksTheSecondStatusLineOnlyUnderRow25) {
  struct Case {
    std::uint8_t statusRow;
    bool row24Blank;
    bool row25Blank;
  };
  // The second status line is on row 24 when the first is on row 25. With the first on row 24, the
  // close blanks that row and must leave the marks on row 25.
  const Case cases[] = {{25, true, true}, {24, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.statusRow));
    console.clearScreen();
    for (int y = 24; y <= 25; ++y) directTextWrite(kit, 1, static_cast<std::uint8_t>(y), "mark", 0x1F);
    session.secondStatusLine = 1;
    session.statusRow = c.statusRow;
    session.drawnStatusRow = c.statusRow;  // no redraw over the marks
    EXPECT_EQ(exitCodeOf([](Kit& k) { sessionClose(k); }), 0);
    EXPECT_EQ(rowOf(console, 24) == std::string(80, ' '), c.row24Blank);
    EXPECT_EQ(rowOf(console, 25) == std::string(80, ' '), c.row25Blank);
  }
}

TEST_F(LifecycleTest, EndingHandlersTellTheCallerAndClose) {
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
    session.timeLeft = c.timeLeft;
    fossil.calls.clear();
    fossil.sent.clear();
    EXPECT_EQ(exitCodeOf(c.handler), 0);
    EXPECT_NE(fossil.sent.find("\x1B["), std::string::npos) << "light red is sent first";
    // A missing text is found at npos, which is larger than any position, so this order check
    // would pass without it. The next check rules that out.
    EXPECT_LT(fossil.sent.find("\x1B["), fossil.sent.find(c.text));
    EXPECT_NE(fossil.sent.find(c.text), std::string::npos);
    EXPECT_EQ(fossil.calls, (std::vector<std::string>{"flush 1", "deinit 1"}));
    // The light red of the message is gone by the end: the close sets the foreground back to 7.
    EXPECT_EQ(console.attribute() & 0x0F, 7);
  }
}

TEST_F(LifecycleTest, LowTimeWarningRingsWarnsAndRestoresTheColour) {
  openRemote();
  console.setAttribute(0x1E);
  fossil.sent.clear();
  defaultLowTimeWarning(kit);
  const std::string warning = "\r\n* You have less then 1 minute left online!\r\n";
  // Both bells come before anything else, even before the colour change.
  EXPECT_EQ(fossil.sent.rfind("\a\a", 0), 0u);
  EXPECT_NE(fossil.sent.find(warning), std::string::npos);
  // The handler itself sets this flag, so a program's own handler has to do so too.
  EXPECT_EQ(session.lowTimeWarned, 1);
  EXPECT_EQ(console.attribute(), 0x1E);
  // Still -1, meaning that the program was not ended: this default handler returns, unlike the
  // other three.
  EXPECT_EQ(process.exitCode, -1);
}

// The waits outside read key: the full time unless the caller is gone, whatever keys come.
TEST_F(LifecycleTest, WatchfulDelayEndsAtOnceOnlyWhenTheCallerIsGone) {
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
    // A remote case waits a second for the driver here, so sleptMs is set back to zero below
    // before the delay is measured.
    sessionOpen(kit, 1, c.baud, c.baud, "a", "a", 3600, kAnsi, 25);
    fossil.carrier = c.carrier;
    fossil.signalled = c.signalled;
    fossil.incoming.assign(c.incoming.begin(), c.incoming.end());
    fossil.sent = "queued";
    clock.sleptMs = 0;
    watchfulDelay(kit, 250);
    EXPECT_EQ(clock.sleptMs, c.slept);
    // The six characters of "queued" were already on the line when it was drained, also in the
    // cases that do not wait at all.
    EXPECT_EQ(fossil.drainedLength, 6u) << "what was written goes out before the wait";
    EXPECT_EQ(fossil.incoming.size(), c.incoming.size()) << "no key is taken";
  }
}

// Unwatched, the door wakes only for the watchdog's events, and each comes at the same
// clock moment, with the same figures, as with a screen that wakes it every second.
std::vector<std::string> watchdogEvents;
void recordEvent(Kit& kit, const char* name) {
  // Holds the clock moment and both counters, so comparing two event lists also compares the
  // figures the handlers saw.
  watchdogEvents.push_back(std::string(name) + " at " + std::to_string(kit.clock.milliseconds()) + " ms, left " +
                           std::to_string(kit.session.timeLeft) + ", idle " +
                           std::to_string(kit.session.inactivityCount));
}
// Thrown by the replacement handlers to get out of readKey. The default ones do not return either,
// as they close the session.
struct WatchdogEnded {};

TEST_F(LifecycleTest, UnwatchedWaitsKeepEveryWarningAndTimeoutExact) {
  struct Case {
    const char* name;
    std::int32_t timeLeft;
  };
  // Each case meets one watchdog first. With 3600 seconds left, the 180-second inactivity limit
  // ends it; with 100 left, the warning comes at 60 and the limit at 0, before 120 idle seconds
  // could ring the bells.
  for (const Case& c : {Case{"inactivity: bells, then the timeout", 3600}, Case{"time: warning, then the limit", 100}}) {
    SCOPED_TRACE(c.name);
    // Index 0 holds the run with a screen, index 1 the run without.
    std::vector<std::string> seen[2];
    int sleeps[2] = {0, 0};
    for (const bool watched : {true, false}) {
      console.setHost(watched ? &watcher : nullptr);
      // Both runs must start at the same moment, since the events contain absolute milliseconds.
      // Starting 300 ms into a second also shows up any drift from whole seconds.
      clock.nowMs = 9'000'300;
      sessionOpen(kit, 1, 2400, 2400, "a", "a", c.timeLeft, kAnsi, 25);
      fossil.sent.clear();
      session.hooks.lowTimeWarning = [](Kit& k) {
        recordEvent(k, "low time");
        // Does what the default handler does, so the warning counts as given.
        k.session.lowTimeWarned = 1;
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
      // Counts the sleeps and notes the moment at which exactly two bells have gone out, which
      // pins the pause between bells as well.
      clock.onSleep = [&](int) {
        ++count;
        // Two bells out and the third not yet: the bells' wait.
        if (std::count(fossil.sent.begin(), fossil.sent.end(), '\a') == 2)
          watchdogEvents.push_back("bells at " + std::to_string(clock.nowMs) + " ms");
      };
      EXPECT_THROW(readKey(kit), WatchdogEnded);
      // The lambda refers to count, which ends with this pass, so it must not stay installed.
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

TEST_F(LifecycleTest, ClockIsMonotonicAcrossWallClockJumps) {
  clock.local = {2024, 2, 28, 23, 59, 58};
  // The readings follow the time that passes, not the date: local is moved over 29 February and
  // back by an hour, and the difference must still be the 5 seconds advanced.
  const std::int32_t before = clockSeconds(kit);
  // The wall clock crosses a leap day and is then set back an hour; 5 seconds pass.
  clock.local = {2024, 3, 1, 0, 0, 3};
  clock.local = {2024, 2, 29, 23, 0, 3};
  clock.advanceSeconds(5);
  EXPECT_EQ(clockSeconds(kit) - before, 5);
}

TEST(TimeLeftTextTest, Forms) {
  // Hours are not limited to two digits: 360000 seconds give 100. The smallest 32-bit value has no
  // positive counterpart in 32 bits, so its 2147483648 seconds need wider arithmetic: 596523 hours
  // and 848 seconds, which is 14:08.
  const struct {
    std::int32_t seconds;
    const char* text;
  } cases[] = {
      {3725, "01:02:05"},
      {0, "00:00:00"},
      {-5, "-00:00:05"},
      {59, "00:00:59"},
      {59999, "16:39:59"},
      {-3725, "-01:02:05"},
      {360000, "100:00:00"},
      {std::numeric_limits<std::int32_t>::min(), "-596523:14:08"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(timeLeftText(c.seconds).str(), c.text);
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
  // Carrier is reported by default, because the wait would return at once for a caller who is
  // gone.
  std::uint16_t statusAnswer = kStatusCarrier;
};

class TimeSliceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If this fails, SetUp stops and the descriptors stay -1, which TearDown skips.
    ASSERT_EQ(::pipe(pipeFds), 0);
    setLocalScreenHook([] {});
    kitStartup(kit);
    clock.nowMs = 5'000'900;  // 100 ms before the next whole second
  }
  void TearDown() override {
    // A test that closes an end itself sets it to -1, so that it is not closed twice.
    for (const int fd : pipeFds)
      if (fd >= 0) ::close(fd);
    setLocalScreenHook(nullptr);
  }
  // Real milliseconds that waitForInputOrNextEvent took.
  long long timedRelease() {
    // Uses real time because a wait on a descriptor does not go through the fake clock's sleep and
    // leaves sleptMs alone.
    const auto start = std::chrono::steady_clock::now();
    waitForInputOrNextEvent(kit);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  }
  // The byte is not read back, so the descriptor stays ready for the rest of the test.
  void makeReadable() { ASSERT_EQ(::write(pipeFds[1], "k", 1), 1); }

  int pipeFds[2] = {-1, -1};
  // Members are built in this order, and the console and the Kit refer to earlier ones, so kit has
  // to follow its parts.
  platform::testing::FakeClock clock;
  platform::Console console{clock};
  DescriptorFossil fossil;
  platform::testing::FakeProcess process;
  Session session;
  Kit kit{session, console, fossil, clock, process};
  RowWatcher host;
};

TEST_F(TimeSliceTest, WithoutDescriptorsSleepsToTheNextWholeSecond) {
  waitForInputOrNextEvent(kit);
  EXPECT_EQ(clock.sleptMs, 100);
  EXPECT_EQ(clock.nowMs, 5'001'000);
  // Queued output is sent once before the wait begins.
  EXPECT_EQ(fossil.drains, 1);
}

TEST_F(TimeSliceTest, ALocalSessionIgnoresTheLine) {
  console.setHost(&host);  // a shown screen: passes once a second
  sessionOpen(kit, 1, 0, 0, "a", "a", 100, kAnsi, 25);
  fossil.descriptor = pipeFds[0];
  makeReadable();
  waitForInputOrNextEvent(kit);
  // The readable byte on the line does not matter: the full 100 ms up to the next second pass on
  // the fake clock.
  EXPECT_EQ(clock.sleptMs, 100);
}

TEST_F(TimeSliceTest, CallerInputEndsTheWaitAtOnce) {
  sessionOpen(kit, 1, 2400, 2400, "a", "a", 100, kAnsi, 25);
  clock.nowMs = 7'000'000;  // a whole second away
  fossil.descriptor = pipeFds[0];
  makeReadable();
  EXPECT_LT(timedRelease(), 500);
  EXPECT_EQ(clock.sleptMs, 1000);  // only the wait after the driver's start
}

TEST_F(TimeSliceTest, TheLinesEndEndsTheWaitAtOnce) {
  sessionOpen(kit, 1, 2400, 2400, "a", "a", 100, kAnsi, 25);
  clock.nowMs = 7'000'000;
  fossil.descriptor = pipeFds[0];
  ::close(pipeFds[1]);  // the caller hung up: end of file
  pipeFds[1] = -1;
  // The driver still reports carrier here, so it is the descriptor at its end that wakes the wait.
  EXPECT_LT(timedRelease(), 500);
}

// A key the line read in while the pass looked at it no longer shows on the descriptor:
// the pass must not then sleep on with the key unread.
TEST_F(TimeSliceTest, KeyAlreadyInTheDriverSkipsTheWait) {
  sessionOpen(kit, 1, 2400, 2400, "a", "a", 100, kAnsi, 25);
  clock.nowMs = 7'000'000;
  fossil.descriptor = pipeFds[0];  // nothing more in the system
  // The pipe is empty but the status says a key is ready, so the wait has to ask the driver as
  // well as the descriptor.
  fossil.statusAnswer = platform::Fossil::kStatusCarrier | platform::Fossil::kStatusReceiveReady;
  EXPECT_LT(timedRelease(), 500);
  EXPECT_EQ(clock.sleptMs, 1000);  // only the wait after the driver's start
}

// With no screen shown the wait lasts until the second whose charge brings the next
// warning or timeout; with one shown, the figures move once a second.
TEST_F(TimeSliceTest, UnwatchedWaitLastsUntilTheNextWatchdogEvent) {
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
  // The first charge comes after 100 ms, each further one 1000 ms later, so n charges take 100 +
  // (n - 1) * 1000. The bells are due at 120 idle seconds of a limit of 180: 120 charges, 119'100
  // ms. From 90 seconds left to the warning at 60 is 30 charges, 29'100 ms. From 130 idle to the
  // timeout is 50 charges, 49'100 ms. With accounting off neither count matters, and the wait is
  // 3600 charges long.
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
    // Must come before the open, which takes its own clock reading. Being local, the open does not
    // sleep and leaves the start at 100 ms before the second.
    clock.nowMs = 5'000'900;
    sessionOpen(kit, 1, 0, 0, "a", "a", c.timeLeft, kAnsi, 25);
    session.inactivityLimit = c.limit;
    // Set after the open, which puts the idle count back to zero.
    session.inactivityCount = c.idle;
    session.inactivityBell = c.bellRung;
    // With 60 seconds or fewer left an ungiven warning would be due right away and hide the time
    // limit that these cases measure.
    session.lowTimeWarned = c.timeLeft <= 60 ? 1 : 0;
    session.timeAccounting = c.accounting;
    clock.sleptMs = 0;
    waitForInputOrNextEvent(kit);
    EXPECT_EQ(clock.sleptMs, c.slept);
  }
}

TEST_F(TimeSliceTest, LocalKeysEndTheWaitAtOnce) {
  console.setHost(&host);
  host.descriptor = pipeFds[0];
  clock.nowMs = 7'000'000;
  makeReadable();
  EXPECT_LT(timedRelease(), 500);
  // The wait ended through the descriptor, without sleeping on the fake clock.
  EXPECT_EQ(clock.sleptMs, 0);
}

TEST_F(TimeSliceTest, IdleDescriptorsWaitUntilTheSecondEnds) {
  console.setHost(&host);
  host.descriptor = pipeFds[0];
  // 100 ms remain until the next second; 90 leaves some slack for the timer.
  EXPECT_GE(timedRelease(), 90);
  // A descriptor at its end reads ready for ever: it must not turn the wait into a spin.
  ::close(pipeFds[1]);
  pipeFds[1] = -1;
  const long long ms = timedRelease();
  // A local descriptor at its end must not cut the wait short, unlike the caller's line, whose end
  // does.
  EXPECT_GE(ms, 90);
  EXPECT_LT(ms, 1000);
}

}  // namespace
}  // namespace doorkit
