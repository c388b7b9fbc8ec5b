/*
 * Runs whole sessions against a fake clock, a recording driver and a console, and checks what the
 * open and the close leave behind. The tests share the fixture's session and recorders, so one
 * that looks at the close alone first clears the driver calls or notes the milliseconds slept so
 * far. An open with baud rate 0 is local and leaves the driver alone; a remote one initializes it,
 * waits a second and then draws the status line. The close ends the program, so it runs inside
 * exitCodeOf, which hands back the exit code and lets the test go on.
 */
#include "doorkit/session_open_close.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/default_handlers.h"
#include "doorkit/status_line.h"
#include "doorkit/testing/started_kit_rig.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/recording_fossil.h"

namespace doorkit {
namespace {

using SessionOpenCloseTest = testing::StartedKit;
using testing::exitHookCalls;
using testing::localScreenShown;
using testing::padded;
using testing::rowOf;

TEST_F(SessionOpenCloseTest, LocalOpenMakesNoDriverCallAndDoesNotWait) {
  // An error set before the open must outlive it: a local open does not clear the code.
  session.errorCode = kErrDropFile;
  openLocal();
  EXPECT_TRUE(fossil.calls.empty());
  EXPECT_EQ(clock.sleptMs, 0);
  EXPECT_EQ(session.driver.portNumber, 1);
  EXPECT_EQ(session.driver.baudRate, 0);
  EXPECT_EQ(session.errorCode, kErrDropFile);
  EXPECT_TRUE(session.open);
  EXPECT_TRUE(session.driver.online);
  EXPECT_TRUE(session.options.localBell);
  EXPECT_EQ(session.statusLine.drawnRow, 25);
  EXPECT_EQ(rowOf(console, 25).substr(1, 8), "John Doe");
  // Offset 48 is column 49, where the main line puts its tag for baud rate 0.
  EXPECT_EQ(rowOf(console, 25).substr(48, 5), "Local");
  // The window ends two rows above the status line, one of them the gap: 25 - 1 - 1 = 23.
  EXPECT_EQ(console.window().y2, 23);
  EXPECT_EQ(localScreenShown, 1);
}

TEST_F(SessionOpenCloseTest, RemoteOpenInitializesTheDriverAndShowsItsName) {
  openRemote();
  // The order matters: the driver is asked for its name and levels only after it has answered the
  // initialize.
  EXPECT_EQ(fossil.calls, (std::vector<std::string>{"init 1", "info 1"}));
  EXPECT_EQ(clock.sleptMs, 1000);
  EXPECT_EQ(session.errorCode, kErrNone);
  EXPECT_EQ(session.driver.identification.str(), "Recording test driver");
  EXPECT_EQ(session.driver.fossilLevel, 5);
  EXPECT_EQ(session.driver.revision, 1);
  EXPECT_FALSE(session.options.localBell);
  EXPECT_EQ(localScreenShown, 0);
  // The driver's name stands on the status row while the door waits, in the row fill.
  ASSERT_FALSE(watcher.painted.empty());
  EXPECT_EQ(watcher.painted.back(), padded(" Driver: Recording test driver"));
  EXPECT_EQ(watcher.attributes.back(), session.statusLine.colours[kColRowFill]);
  // Then the status line covers it.
  EXPECT_EQ(rowOf(console, 25).substr(1, 14), "Sysop  John Do");
  // The rate ends at column 53, so its four digits start at column 50, offset 49.
  EXPECT_EQ(rowOf(console, 25).substr(49, 4), "2400");
}

TEST_F(SessionOpenCloseTest, FailedInitializeGivesErrorCode2AndStillWaits) {
  fossil.initAnswer = 0;
  openRemote();
  // Without a successful initialize there is no info call, so the identification stays empty and
  // the first message is still on the row during the wait.
  EXPECT_EQ(fossil.calls, (std::vector<std::string>{"init 1"}));
  EXPECT_EQ(session.errorCode, kErrNoDriver);
  EXPECT_EQ(clock.sleptMs, 1000);
  EXPECT_EQ(session.driver.identification.str(), "");
  // A missing driver does not stop the open: the session counts as open and keeps its remote baud
  // rate, and only the error code tells the program.
  EXPECT_TRUE(session.open);
  EXPECT_EQ(session.driver.baudRate, 2400);
  ASSERT_FALSE(watcher.painted.empty());
  EXPECT_EQ(watcher.painted.back(), padded(" Initializing Fossil Communications Driver... "));
  // The next caller-facing operation clears it.
  EXPECT_TRUE(requireOpenSession(kit));
  EXPECT_EQ(session.errorCode, kErrNone);
}

TEST_F(SessionOpenCloseTest, RemoteOpenWithoutStatusRowShowsNoMessage) {
  openRemote(0);
  EXPECT_EQ(fossil.calls, (std::vector<std::string>{"init 1", "info 1"}));
  EXPECT_EQ(clock.sleptMs, 1000);
  for (const std::string& painted : watcher.painted) EXPECT_EQ(painted, std::string(80, ' '));
  // With status row 0 the window is the full 25 rows.
  EXPECT_EQ(console.window().y2, 25);
}

TEST_F(SessionOpenCloseTest, OpenTakesTheCallersValues) {
  struct Case {
    std::int32_t timeLeft;
    std::int32_t stored;
  };
  // 60000 is the largest value kept, and anything above it becomes 59999, so 60001 ends up lower
  // than 60000. Zero and negative values pass through unchanged.
  const Case cases[] = {{60001, 59999}, {1965406, 59999}, {60000, 60000}, {59999, 59999},
                        {0, 0},         {-10, -10},       {std::numeric_limits<std::int32_t>::max(), 59999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeLeft);
    // Baud rate 0 makes this a local open, which stores port 1 in place of -3. The 40-character
    // name is cut to the 35 the record holds.
    sessionOpen(kit, -3, 0, 14400, std::string(40, 'n'), "Alias", c.timeLeft, kAvatar, 25);
    EXPECT_EQ(session.watchdog.timeLeft, c.stored);
    EXPECT_EQ(session.driver.portNumber, 1);
    EXPECT_EQ(session.driver.connectRate, 14400);
    EXPECT_EQ(session.caller.userName.str(), std::string(35, 'n'));
    EXPECT_EQ(session.caller.alias.str(), "Alias");
    EXPECT_EQ(session.caller.emulation, kAvatar);
  }
}

TEST_F(SessionOpenCloseTest, OpenFromTheRecordStartsTheClock) {
  session.driver.portNumber = 0;
  session.driver.baudRate = 0;
  session.driver.connectRate = 2400;
  session.caller.userName.assign("CORPORAL CLEGG");
  session.caller.alias.assign("CORPORAL CLEGG");
  session.watchdog.timeLeft = 1965406;
  session.caller.emulation = kAnsi;
  session.watchdog.inactivityCount = 99;
  // Moves the clock away from its starting value, so the reading checked below can only have been
  // taken by the open itself.
  clock.advanceSeconds(123);
  sessionOpenFromRecord(kit, 25);
  EXPECT_EQ(session.caller.userName.str(), "CORPORAL CLEGG");
  EXPECT_EQ(session.caller.alias.str(), "CORPORAL CLEGG");
  // The limit on the time left applies to a value already in the record just as to one passed in.
  EXPECT_EQ(session.watchdog.timeLeft, 59999);
  EXPECT_EQ(session.driver.connectRate, 2400);
  EXPECT_EQ(session.driver.portNumber, 1);
  EXPECT_EQ(session.watchdog.lastClockReading, clock.seconds());
  EXPECT_EQ(session.watchdog.inactivityCount, 0);
  EXPECT_TRUE(fossil.calls.empty());
}

TEST_F(SessionOpenCloseTest, OpenHookRunsFirst) {
  session.hooks.openHook = [](Kit& k) {
    // Nothing of the new session is in place yet.
    EXPECT_FALSE(k.session.open);
    // The row is still the one from before the call, not the 1 passed to this open.
    EXPECT_EQ(k.session.statusLine.row, 25);
    k.session.options.exitCode = 42;
  };
  sessionOpen(kit, 1, 0, 0, "a", "a", 10, kAnsi, 1);
  // The open leaves the exit code alone, so a value set by the hook is still there afterwards.
  EXPECT_EQ(session.options.exitCode, 42);
  EXPECT_EQ(session.statusLine.row, 1);
}

TEST_F(SessionOpenCloseTest, CloseOfAnOnlineRemoteSessionReleasesTheDriver) {
  openRemote();
  fossil.calls.clear();
  session.options.exitCode = 3;
  session.hooks.exitHook = [](Kit&) { ++exitHookCalls; };
  // Background 4 and foreground 14. The close replaces only the low four bits, which gives the
  // 0x47 expected below.
  console.setAttribute(0x4E);
  // The open has already slept a second, so the close's own 500 ms is taken as a difference.
  const std::int64_t slept = clock.sleptMs;
  EXPECT_EQ(exitCodeOf([](Kit& k) { sessionClose(k); }), 3);
  // The flush has to come first, while the driver is still initialized.
  EXPECT_EQ(fossil.calls, (std::vector<std::string>{"flush 1", "deinit 1"}));
  EXPECT_EQ(clock.sleptMs - slept, 500);
  EXPECT_EQ(rowOf(console, 25), std::string(80, ' '));
  EXPECT_EQ(console.attributeAt(1, 25), 0x07);
  EXPECT_EQ(console.attribute(), 0x47);  // foreground 7, background kept
  EXPECT_EQ(exitHookCalls, 1);
  EXPECT_EQ(process.exitCode, 3);
}

TEST_F(SessionOpenCloseTest, CloseAfterLostCarrierMakesNoDriverCall) {
  openRemote();
  fossil.calls.clear();
  fossil.sent.clear();
  const std::int64_t slept = clock.sleptMs;
  // The handler ends the program through the close with the session marked offline, and so the
  // flush, the deinitialize and the half-second wait are all left out.
  EXPECT_EQ(exitCodeOf(defaultCarrierLost), 0);
  EXPECT_TRUE(fossil.calls.empty());
  EXPECT_TRUE(fossil.sent.empty());
  EXPECT_EQ(clock.sleptMs, slept);
  EXPECT_FALSE(session.driver.online);
  EXPECT_EQ(rowOf(console, 25), std::string(80, ' '));
  // The message goes to the local screen only; nothing was sent down the line.
  EXPECT_NE(console.transcript().find("\n* Lost Carrier!\n"), std::string_view::npos);
}

TEST_F(SessionOpenCloseTest, CloseOfALocalSessionMakesNoDriverCall) {
  openLocal();
  EXPECT_EQ(exitCodeOf([](Kit& k) { sessionClose(k); }), 0);
  EXPECT_TRUE(fossil.calls.empty());
  EXPECT_EQ(clock.sleptMs, 0);
}

TEST_F(SessionOpenCloseTest, CloseBlanksTheSecondStatusLineOnlyUnderRow25) {
  struct Case {
    std::uint8_t statusRow;
    bool row24Blank;
    bool row25Blank;
  };
  // Under row 25 the second line stands on row 24, so both rows are blanked. With the status line
  // on row 24 that row is blanked as the main line, and the mark on row 25 must survive.
  const Case cases[] = {{25, true, true}, {24, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.statusRow));
    console.clearScreen();
    // Marks both rows, so that a blank row afterwards can only be the work of the close.
    for (int y = 24; y <= 25; ++y) directTextWrite(kit, 1, static_cast<std::uint8_t>(y), "mark", 0x1F);
    session.statusLine.secondLine = true;
    session.statusLine.row = c.statusRow;
    session.statusLine.drawnRow = c.statusRow;  // no redraw over the marks
    EXPECT_EQ(exitCodeOf([](Kit& k) { sessionClose(k); }), 0);
    EXPECT_EQ(rowOf(console, 24) == std::string(80, ' '), c.row24Blank);
    EXPECT_EQ(rowOf(console, 25) == std::string(80, ' '), c.row25Blank);
  }
}

}  // namespace
}  // namespace doorkit
