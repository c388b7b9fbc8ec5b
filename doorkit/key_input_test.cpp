/*
 * Runs readKey() and the questions that go with it against a scripted keyboard, a simulated line
 * driver and a clock that the tests move by hand. A test opens a session, usually replaces the
 * default handlers with counting ones that return, sets the watchdog's fields directly and then
 * looks at the key, the screen cells, the bytes sent and the hook counts. Turning waitForKey off
 * limits a readKey() call to one pass, so the effect of a single pass can be checked. Tests that
 * loop over cases share one fixture, so they must put back by hand whatever an earlier case left
 * in the session, the driver or the counters.
 */
#include "doorkit/key_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "doorkit/session_clock.h"
#include "doorkit/testing/session_rig.h"

namespace doorkit {
namespace {

using testing::hookCounts;
using testing::ScriptedKeyboard;

// The row the figures are read from. It has to match the status row that open() uses when a test
// passes none.
constexpr std::uint8_t kRow = 25;

class KeyInputTest : public testing::SessionRig {
 protected:
  // The tail is a single byte over 256 slots, so it wraps from 255 to 0 by itself and needs no
  // modulo. Nothing is checked against the head: pushing 256 keys would bring the tail back to
  // where it began, and the ring would look empty.
  void pushRing(std::array<std::uint8_t, 256>& ring, std::uint8_t& tail, std::string_view keys) {
    for (const char c : keys) ring[tail++] = static_cast<std::uint8_t>(c);
  }
  std::uint8_t colour(StatusColour which) const { return session.statusLine.colours[which]; }
  // Overwrites the cells of both figures, the idle time from column 65 and the time left from
  // column 74. A '?' still there after a pass proves that the pass did not draw that cell.
  void fillFigures(char c) {
    for (int x = 65; x <= 80; ++x) console.pokeCell(x, kRow, static_cast<std::uint8_t>(c), 0x07);
  }
};

// The three seconds are charged twice over, once against the time left (3600 - 3 = 3597) and once
// to the idle count. A single keyboard poll shows that the call did not loop.
TEST_F(KeyInputTest, WaitForKeyOffMakesOnePassAndCharges) {
  open();
  countHooks();
  session.options.waitForKey = false;
  clock.advanceSeconds(3);
  EXPECT_EQ(readKey(kit), 0);
  EXPECT_EQ(keyboard.polls, 1);
  EXPECT_EQ(session.watchdog.timeLeft, 3597);
  EXPECT_EQ(session.watchdog.inactivityCount, 3);
  EXPECT_EQ(session.watchdog.clockStep, 3);
}

TEST_F(KeyInputTest, TakesKeysFromTheirSourcesInOrder) {
  struct Case {
    const char* name;
    std::int32_t baud;
    bool localInput;
    bool remoteInput;
    std::string consoleKeys;
    std::string localRing;
    std::string remoteRing;
    std::string lineBytes;  // waiting at the driver
    std::uint8_t expected;
    bool consoleKeyLeft;  // the local key is still unread afterwards
  };
  // The order under test is local ring, console, remote ring, driver. Where two sources hold a
  // key, the expected one comes from the earlier source and the other must stay unread.
  const Case cases[] = {
      {"console key, local session", 0, true, true, "c", "", "", "", 'c', false},
      {"local ring before the console", 2400, true, true, "c", "r", "", "", 'r', true},
      {"local before the caller", 2400, true, true, "c", "", "", "f", 'c', false},
      {"remote ring before the driver", 2400, true, true, "", "", "q", "f", 'q', false},
      {"caller byte from the driver", 2400, true, true, "", "", "", "f", 'f', false},
      {"local session ignores the line", 0, true, true, "", "", "q", "f", 0, false},
      {"remote input off", 2400, true, false, "", "", "", "f", 0, false},
      {"local input off, caller byte ready", 2400, false, true, "c", "", "", "f", 'f', true},
      // Receive would block the watchdog until the caller types: it must not be called.
      {"local input off, no caller byte", 2400, false, true, "c", "", "", "", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties both rings and restores the options the previous case changed. It also turns the
    // idle release back on, which is why that is switched off again right after.
    kitStartup(kit);
    session.options.idleRelease = false;
    while (console.keyPressed()) console.readKey();
    fossil.incoming.clear();
    open(c.baud);
    countHooks();
    session.options.waitForKey = false;
    session.options.localInput = c.localInput;
    session.options.remoteInput = c.remoteInput;
    for (const char k : c.consoleKeys) console.pushKey(static_cast<std::uint8_t>(k));
    pushRing(session.rings.localRing, session.rings.localTail, c.localRing);
    pushRing(session.rings.remoteRing, session.rings.remoteTail, c.remoteRing);
    for (const char b : c.lineBytes) fossil.incoming.push_back(static_cast<std::uint8_t>(b));
    // A count that is neither 0 nor reachable by the standing clock: a taken key must reset it to
    // 0, and a pass without a key must leave it at 50.
    session.watchdog.inactivityCount = 50;

    EXPECT_EQ(readKey(kit), c.expected);
    EXPECT_EQ(session.watchdog.lastKey, c.expected);
    EXPECT_EQ(session.watchdog.inactivityCount, c.expected != 0 ? 0 : 50);
    EXPECT_EQ(console.keyPressed(), c.consoleKeyLeft);
    // A pass that reports no key must not have eaten one. With remote input off or on a local
    // call, the byte at the driver has to be there afterwards.
    if (c.expected == 0) {
      EXPECT_EQ(fossil.incoming.size(), c.lineBytes.size());
    }
  }
}

// With head and tail at 255, 'a' lands in slot 255 and 'b' in slot 0. Reading 'a' must move the
// head to 0, not to 256, or 'b' would be lost. After 'b' the two indexes are equal, which is how
// an empty ring is recognised.
TEST_F(KeyInputTest, RingHeadWrapsFrom255To0) {
  open();
  session.options.waitForKey = false;
  session.rings.localHead = session.rings.localTail = 255;
  pushRing(session.rings.localRing, session.rings.localTail, "ab");
  EXPECT_EQ(readKey(kit), 'a');
  EXPECT_EQ(session.rings.localHead, 0);
  EXPECT_EQ(readKey(kit), 'b');
  EXPECT_EQ(session.rings.localHead, session.rings.localTail);
}

std::uint8_t swallowX(Kit&, std::uint8_t key) { return key == 'x' ? 0 : key; }
// Changes lower-case letters alone, for example 'q' (113) to 'Q' (81). A local key that came
// through this filter by mistake would show up in upper case.
std::uint8_t upperRemote(Kit&, std::uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - 32) : key;
}

TEST_F(KeyInputTest, FilterThatReturnsZeroSwallowsTheKey) {
  open();
  countHooks();
  session.hooks.localKeyFilter = swallowX;
  session.hooks.remoteKeyFilter = upperRemote;

  session.options.waitForKey = false;
  session.watchdog.inactivityCount = 100;
  keyboard.type("x");
  EXPECT_EQ(readKey(kit), 0);
  // Idle time measures whether someone is typing, not whether the key was accepted, so the reset
  // happens even though the filter turned the key into 0.
  EXPECT_EQ(session.watchdog.inactivityCount, 0);  // reset all the same

  // With waiting on, a swallowed key does not end the call: both x's vanish and the same readKey()
  // goes on to return 'y'.
  session.options.waitForKey = true;
  keyboard.type("xxy");
  EXPECT_EQ(readKey(kit), 'y');

  fossil.incoming.push_back('q');
  EXPECT_EQ(readKey(kit), 'Q');  // the caller's key goes through the remote filter
}

// An extended key reaches readKey() as a zero followed by its scan code. A waiting call runs past
// the zero and returns 0x48. Without waiting, the zero is returned first and the code by the next
// call, so a 0 does not prove that nothing was typed.
TEST_F(KeyInputTest, ExtendedLocalKeyArrivesAsItsScanCode) {
  open();
  countHooks();
  constexpr int kUp = 0x48;
  keyboard.steps.push_back({0, ScriptedKeyboard::kExtended + kUp});
  EXPECT_EQ(readKey(kit), kUp);

  session.options.waitForKey = false;
  keyboard.steps.push_back({0, ScriptedKeyboard::kExtended + kUp});
  EXPECT_EQ(readKey(kit), 0);
  EXPECT_EQ(readKey(kit), kUp);
}

TEST_F(KeyInputTest, IdleFigureWarningAndTimeout) {
  struct Case {
    std::uint16_t limit;
    std::int32_t idle;     // seconds since the last key when the pass runs
    const char* figure;    // nullptr: nothing drawn
    StatusColour colour;
    bool bells;
    bool timeout;
  };
  // Up to 15 idle seconds the figure stays at 0:00, and from 16 it shows the real time. The
  // warning covers the last minute before the limit: with 180 it starts at 180 - 60 = 120 and ends
  // at 179, since 180 is already the timeout. With a limit of 600 it starts at 540.
  const Case cases[] = {
      {180, 0, "0:00", kColIdle, false, false},
      {180, 15, "0:00", kColIdle, false, false},
      {180, 16, "0:16", kColIdle, false, false},
      {180, 119, "1:59", kColIdle, false, false},
      {180, 120, "2:00", kColIdleWarning, true, false},
      {180, 179, "2:59", kColIdleWarning, true, false},
      {180, 180, nullptr, kColIdle, false, true},
      {180, 500, nullptr, kColIdle, false, true},
      {60, 0, "0:00", kColIdleWarning, true, false},  // every wait lies in the warning minute
      {59, 58, "0:58", kColIdle, false, false},       // limit - 60 wraps high: no warning
      {59, 59, nullptr, kColIdle, false, true},
      {600, 599, "9:59", kColIdleWarning, true, false},
      {600, 540, "9:00", kColIdleWarning, true, false},
      {0, 1000, nullptr, kColIdle, false, false},  // no limit: nothing at all
  };
  open();
  countHooks();
  session.options.waitForKey = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + " limit, idle " + std::to_string(c.idle));
    session.options.inactivityLimit = c.limit;
    // Zero idle time and a clock reading taken now make the next pass charge exactly c.idle
    // seconds, whatever the previous case left behind.
    session.watchdog.inactivityCount = 0;
    session.watchdog.lastClockReading = clockSeconds(kit);  // earlier bells' 500 ms waits are not this case's
    clock.advanceSeconds(c.idle);  // charged by the pass, like real waiting
    // The bytes sent, the time slept and the hook counts pile up over the cases, so each case
    // starts them from nothing.
    fossil.sent.clear();
    clock.sleptMs = 0;
    hookCounts = {};
    fillFigures('?');

    EXPECT_EQ(readKey(kit), 0);
    EXPECT_EQ(session.watchdog.inactivityCount, c.idle);
    // A case without a figure expects the '?' cells untouched: neither a timeout nor a missing
    // limit may draw an idle time.
    if (c.figure != nullptr) {
      EXPECT_EQ(screenText(65, kRow, 4), c.figure);
      EXPECT_EQ(console.attributeAt(65, kRow), colour(c.colour));
    } else {
      EXPECT_EQ(screenText(65, kRow, 4), "????");
    }
    EXPECT_EQ(fossil.sent, c.bells ? "\a\a\a" : "");
    // The whole half second lies between the second and the third bell, and a pass without bells
    // sleeps not at all.
    EXPECT_EQ(clock.sleptMs, c.bells ? 500 : 0);
    EXPECT_EQ(hookCounts.inactivity, c.timeout ? 1 : 0);
    // After the timeout entry returns, the pass goes on with the time-left figure.
    EXPECT_NE(screenText(74, kRow, 1), "?");
    // The idle seconds came off the time left as well, up to 1000 in one case. Going back to a
    // full hour keeps the low-time warning and the time limit out of the next case.
    session.watchdog.timeLeft = 3600;
  }
}

// BEL BEL must reach the caller before the 500 ms wait, not together with the third.
TEST_F(KeyInputTest, FirstTwoBellsGoOutBeforeTheWait) {
  open();
  countHooks();
  session.options.waitForKey = false;
  // 150 lies between 120 and 179, so with the limit of 180 this pass rings the bells.
  clock.advanceSeconds(150);
  fossil.sent.clear();
  std::string outAtWait;
  // Looks at the line at the very moment of the half-second wait and keeps just the part already
  // drained. Bytes that were written but still buffered do not count.
  clock.onSleep = [&](int ms) {
    if (ms == 500) outAtWait = fossil.sent.substr(0, fossil.drainedLength);
  };
  readKey(kit);
  // The callback refers to a local variable of this test, so it must not stay behind in the clock.
  clock.onSleep = nullptr;
  EXPECT_EQ(outAtWait, "\a\a");
  EXPECT_EQ(fossil.sent, "\a\a\a");
}

TEST_F(KeyInputTest, BellsRingOncePerReadKey) {
  open();
  countHooks();
  // 130 idle seconds is inside the warning minute, and the four idle steps keep it there, so each
  // pass would have a reason to ring.
  session.watchdog.inactivityCount = 130;
  keyboard.idle(4, 1);
  keyboard.type("k");
  EXPECT_EQ(readKey(kit), 'k');
  EXPECT_EQ(fossil.sent, "\a\a\a");  // five passes, one set of bells

  // The key reset the idle count, so it is raised again. The bells ring a second time because the
  // memory of having rung lasts for one readKey() call, not for the session.
  fossil.sent.clear();
  session.watchdog.inactivityCount = 130;
  keyboard.idle(2, 1);
  keyboard.type("k");
  EXPECT_EQ(readKey(kit), 'k');
  EXPECT_EQ(fossil.sent, "\a\a\a");
}

TEST_F(KeyInputTest, TimeLeftFigure) {
  struct Case {
    std::int32_t timeLeft;
    const char* figure;
    StatusColour colour;
    bool exceeded;
  };
  // Minutes are not folded into hours, and shorter figures are padded to six columns so that they
  // cover what stood there before. 61 seconds gives 1:01, and -75 gives -1:15. Zero already counts
  // as gone: it gets the minus sign, the other colour and the handler call.
  const Case cases[] = {
      {3600, "60:00 ", kColTimeLeft, false},  {61, "1:01  ", kColTimeLeft, false},
      {599, "9:59  ", kColTimeLeft, false},   {59999, "999:59", kColTimeLeft, false},
      {60000, "1000:00", kColTimeLeft, false}, {1, "0:01  ", kColTimeLeft, false},
      {0, "-0:00 ", kColTimeGone, true},      {-75, "-1:15 ", kColTimeGone, true},
      {-6000, "-100:00", kColTimeGone, true},
  };
  open();
  countHooks();
  session.options.waitForKey = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeLeft);
    hookCounts = {};
    // Set again for each case, because a pass with more than 60 seconds left clears the mark, and
    // the case with one second left would then bring the low-time warning as well.
    session.watchdog.lowTimeWarned = true;
    session.watchdog.timeLeft = c.timeLeft;
    fillFigures('?');
    readKey(kit);
    const std::string expected = c.figure;
    // The width comes from the expected text, as 1000:00 and -100:00 run to seven columns instead
    // of six.
    EXPECT_EQ(screenText(74, kRow, static_cast<int>(expected.size())), expected);
    EXPECT_EQ(console.attributeAt(74, kRow), colour(c.colour));
    EXPECT_EQ(hookCounts.timeLimit, c.exceeded ? 1 : 0);
  }
}

// The handler here returns, which the default one does not. The pass must then carry on to the
// carrier step instead of stopping at the time limit.
TEST_F(KeyInputTest, NoTimeLeftAtFirstPassEndsAtOnce) {
  open(2400, 0);
  countHooks();
  session.options.waitForKey = false;
  readKey(kit);
  EXPECT_EQ(screenText(74, kRow, 6), "-0:00 ");
  EXPECT_EQ(console.attributeAt(74, kRow), colour(kColTimeGone));
  EXPECT_EQ(hookCounts.timeLimit, 1);
  EXPECT_EQ(hookCounts.lowTime, 0);  // the low-time test is skipped in that pass
  EXPECT_EQ(hookCounts.carrierLost, 0);
  EXPECT_GT(fossil.statusCalls, 0);  // and the carrier step still ran
}

TEST_F(KeyInputTest, LowTimeWarningOnceUntilTimeIsAbove60Again) {
  // Starting from 62, the first round leaves 61 seconds and no warning, and the second leaves 60
  // and the one warning. At 59 and 58 the mark holds it back.
  open(2400, 62);
  countHooks();
  session.options.waitForKey = false;
  const int expectedCalls[] = {0, 1, 1, 1};  // at 61, 60, 59, 58 seconds left
  for (const int calls : expectedCalls) {
    clock.advanceSeconds(1);
    readKey(kit);
    EXPECT_EQ(hookCounts.lowTime, calls) << session.watchdog.timeLeft;
  }
  EXPECT_EQ(screenText(74, kRow, 6), "0:58  ");

  // Time given back rearms the warning: the pass at 300 clears the mark, so the drop to 30 is
  // announced anew. Without a pass in between, the mark would still stand.
  session.watchdog.timeLeft = 300;
  readKey(kit);
  EXPECT_FALSE(session.watchdog.lowTimeWarned);
  session.watchdog.timeLeft = 30;
  readKey(kit);
  EXPECT_EQ(hookCounts.lowTime, 2);
}

// Idle time, time left and carrier are all past their limits at once, so a single pass has to
// reach each of the three handlers although there is no row to draw on.
TEST_F(KeyInputTest, StatusRowZeroDrawsNothingButStillSupervises) {
  open(2400, 3600, 0);
  countHooks();
  session.options.waitForKey = false;
  session.watchdog.timeLeft = 0;
  session.watchdog.inactivityCount = 180;
  fossil.carrier = false;
  const auto memory = console.screenMemory();
  // A copy of the screen, so that the comparison is with its state before the pass.
  const std::vector<std::uint8_t> saved(memory.begin(), memory.end());
  readKey(kit);
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), console.screenMemory().begin()));
  EXPECT_EQ(hookCounts.inactivity, 1);
  EXPECT_EQ(hookCounts.timeLimit, 1);
  EXPECT_EQ(hookCounts.carrierLost, 1);
}

TEST_F(KeyInputTest, CarrierTestedOnlyOnRemoteCalls) {
  open();
  countHooks();
  session.options.waitForKey = false;
  fossil.carrier = false;
  readKey(kit);
  readKey(kit);
  // Nothing remembers that the loss was reported: as long as the handler returns, each pass calls
  // it again.
  EXPECT_EQ(hookCounts.carrierLost, 2);

  // At baud rate 0 the driver must not be asked for its status at all, and a byte waiting there is
  // not a key.
  open(0);
  countHooks();
  hookCounts = {};
  session.options.waitForKey = false;
  fossil.incoming.push_back('f');
  EXPECT_EQ(readKey(kit), 0);
  EXPECT_EQ(fossil.statusCalls, 0);
  EXPECT_EQ(hookCounts.carrierLost, 0);
}

// The caller's last key, received before the line went, is handed out first.
TEST_F(KeyInputTest, CallersKeyBeforeTheHangUpIsTakenThenTheCarrierEndsIt) {
  open();
  countHooks();
  session.options.waitForKey = false;
  fossil.incoming.push_back('y');
  fossil.carrier = false;
  EXPECT_EQ(readKey(kit), 'y');
  // A pass that hands out a key leaves the carrier to the next pass. Testing it first would end
  // the session with the 'y' still unread.
  EXPECT_EQ(hookCounts.carrierLost, 0);
  EXPECT_EQ(readKey(kit), 0);
  EXPECT_EQ(hookCounts.carrierLost, 1);
}

// SIGHUP or SIGTERM: a local session has no carrier, but ends the same way.
TEST_F(KeyInputTest, HangUpSignalEndsLocalAndRemoteSessions) {
  for (const std::int32_t baud : {0, 2400}) {
    SCOPED_TRACE(baud);
    open(baud);
    countHooks();
    hookCounts = {};
    session.options.waitForKey = false;
    // The carrier is untouched here, so the signal alone has to bring the handler call, at baud
    // rate 0 as well as 2400.
    fossil.signalled = true;
    clock.sleptMs = 0;
    EXPECT_EQ(readKey(kit), 0);
    EXPECT_EQ(hookCounts.carrierLost, 1);
    EXPECT_EQ(clock.sleptMs, 0) << "no idle wait once the caller is gone";
    fossil.signalled = false;
  }
}

// With the default handler left in place the session really closes, and the process exit shows up
// here as an exception. The driver is marked offline first, so the close makes no call on a dead
// line.
TEST_F(KeyInputTest, DefaultCarrierLostEndsTheSession) {
  open();
  fossil.carrier = false;
  EXPECT_THROW(readKey(kit), platform::testing::ExitCalled);
  EXPECT_FALSE(session.driver.online);
}

TEST_F(KeyInputTest, IdleWaitGivesTimeAwayUntilTheInactivityTimeout) {
  // With the release on, each idle pass sleeps to the next whole second; the
  // default handler ends the session at 180 idle seconds. A local key left
  // unread (local input off) idles the same way instead of spinning.
  for (const bool unreadLocalKey : {false, true}) {
    SCOPED_TRACE(unreadLocalKey ? "unread local key" : "no key");
    // Turns the idle release on and brings back the default handlers, and in the second round
    // clears away what the first one left, such as its idle count.
    kitStartup(kit);
    open();
    while (console.keyPressed()) console.readKey();
    if (unreadLocalKey) {
      session.options.localInput = false;
      console.pushKey('a');
    }
    keyboard.polls = 0;
    EXPECT_THROW(readKey(kit), platform::testing::ExitCalled);
    EXPECT_EQ(session.watchdog.inactivityCount, 180);
    EXPECT_EQ(session.watchdog.timeLeft, 3600 - 180);
    // One pass for each idle second from 0 to 180 makes 181 polls. A higher number would mean that
    // some passes ran without sleeping, a lower one that a sleep went past a whole second.
    EXPECT_EQ(keyboard.polls, 181);
    EXPECT_NE(fossil.sent.find("* Keyboard inactivity timeout!"), std::string::npos);
  }
}

// Must set the mark itself, like any low-time handler, or the next pass would call it again and
// sleep another three seconds.
void slowWarning(Kit& kit) {
  kit.clock.sleepMilliseconds(3000);  // as a handler's long output would take
  kit.session.watchdog.lowTimeWarned = true;
}

// At file scope because the handler receives nothing but the kit. The case loop sets it back to 0.
int unmarkedWarnings = 0;
void warnWithoutMarking(Kit&) { ++unmarkedWarnings; }
// Makes a pass that took a key look like one that found none, since readKey() gets 0 from the
// filter.
std::uint8_t swallowAll(Kit&, std::uint8_t) { return 0; }

// Under a flood nearly every pass takes a caller's key and finds nothing else to do, so
// it skips the steps after the key. Whatever those steps would still do, such a pass
// must do: each case sets up, lets passes without a key draw the figures, changes
// something, and then checks a pass that takes the caller's key.
TEST_F(KeyInputTest, APassThatTakesACallersKeyStillDoesWhatTheLaterStepsWould) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<void()> change;
    std::function<void()> check;
  };
  const auto none = [] {};
  // Where a count of 3 is expected, it is made up of the two passes without a key and the one that
  // takes the caller's key. A key pass that took the short way would leave it at 2.
  const Case cases[] = {
      {"a limit of 60 s puts every key in the warning minute",
       [&] {
         // 60 - 60 = 0, so the warning minute begins at once and even a fresh key falls into it.
         session.options.inactivityLimit = 60;
         session.options.timeAccounting = false;  // the bells' waits charge nothing
         // One colour in every slot: the attribute on the screen can no longer tell the warning
         // figure from the plain one, so the pass has to decide from the times.
         session.statusLine.colours.fill(0x1F);
       },
       [&] { fossil.sent.clear(); },
       [&] {
         EXPECT_EQ(fossil.sent, "\a\a\a");
         EXPECT_EQ(console.attributeAt(65, kRow), colour(kColIdleWarning));
       }},
      {"a low-time handler that leaves no mark is called again",
       [&] {
         session.hooks.lowTimeWarning = warnWithoutMarking;
         session.watchdog.timeLeft = 59;
       },
       none, [&] { EXPECT_EQ(unmarkedWarnings, 3); }},
      {"a time-limit handler that returns is called again, whatever the colours",
       [&] {
         session.statusLine.colours.fill(0x1F);
         // Marked as warned, so that the time limit is the one thing left for the pass to act on.
         session.watchdog.lowTimeWarned = true;
         session.watchdog.timeLeft = 0;
       },
       none, [&] { EXPECT_EQ(hookCounts.timeLimit, 3); }},
      {"text written over the figures is mended", none, [&] { fillFigures('?'); },
       [&] {
         EXPECT_EQ(screenText(65, kRow, 4), "0:00");
         EXPECT_EQ(screenText(74, kRow, 6), "60:00 ");
       }},
      {"text written over the time left is mended without an inactivity limit",
       [&] { session.options.inactivityLimit = 0; }, [&] { fillFigures('?'); },
       [&] { EXPECT_EQ(screenText(74, kRow, 6), "60:00 "); }},
      {"the idle figure a low-time handler wrote over is mended",
       [&] {
         // Spoils the first cell of the idle figure from inside a pass, after that figure has been
         // drawn, and marks the warning as given.
         session.hooks.lowTimeWarning = [](Kit& k) {
           k.console.pokeCell(65, kRow, '?', 0x07);
           k.session.watchdog.lowTimeWarned = true;
         };
         session.watchdog.timeLeft = 59;
         // Keeps the handler quiet during the two drawing passes, so it runs first in the change
         // step below.
         session.watchdog.lowTimeWarned = true;
       },
       [&] {
         // Without the mark, this keyless pass calls the handler and ends with a '?' at column 65.
         // The pass that takes the key then has to notice and redraw it.
         session.watchdog.lowTimeWarned = false;
         readKey(kit);  // the handler writes, then the time left is drawn
       },
       [&] { EXPECT_EQ(screenText(65, kRow, 4), "0:00"); }},
      {"a new idle colour is shown", none, [&] { session.statusLine.colours[kColIdle] ^= 0x0F; },
       [&] { EXPECT_EQ(console.attributeAt(65, kRow), colour(kColIdle)); }},
      {"time given by the door is shown", none, [&] { session.watchdog.timeLeft = 4200; },
       [&] { EXPECT_EQ(screenText(74, kRow, 6), "70:00 "); }},
      {"a key the filter swallows leaves the carrier to be looked at",
       [&] { session.hooks.remoteKeyFilter = swallowAll; }, [&] { fossil.carrier = false; },
       [&] { EXPECT_EQ(hookCounts.carrierLost, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back the hooks, colours, options and rings that the previous case changed. It does not
    // touch the driver, so the incoming bytes and the carrier are reset separately.
    kitStartup(kit);
    fossil.incoming.clear();
    fossil.carrier = true;
    open();
    countHooks();
    hookCounts = {};
    unmarkedWarnings = 0;
    session.options.waitForKey = false;
    session.options.idleRelease = false;  // no wait moves the clock between the passes
    session.options.inactivityLimit = 180;
    c.setUp();
    // The second pass finds both figures drawn: each one's drawing followed the other's.
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(readKey(kit), 0);
    c.change();
    fossil.incoming.push_back('k');
    // The result is ignored because one case swallows the key. The empty line below is what proves
    // that it was taken.
    readKey(kit);
    EXPECT_TRUE(fossil.incoming.empty());  // the pass took the caller's key
    c.check();
  }
}

TEST_F(KeyInputTest, TimeIsChargedByTheNextPass) {
  open(2400, 100);
  countHooks();
  session.options.waitForKey = false;

  // Accounting off: the reading still advances, so the pause is never charged.
  session.options.timeAccounting = false;
  // These five seconds are lost to the accounting for good: 100 stays 100 here, and the two
  // seconds after switching it on again give 98, not 93.
  clock.advanceSeconds(5);
  readKey(kit);
  EXPECT_EQ(session.watchdog.timeLeft, 100);
  session.options.timeAccounting = true;
  clock.advanceSeconds(2);
  readKey(kit);
  EXPECT_EQ(session.watchdog.timeLeft, 98);
  EXPECT_EQ(session.watchdog.inactivityCount, 2);

  // Time spent inside a pass shows in the following pass's clock step.
  session.hooks.lowTimeWarning = slowWarning;
  session.watchdog.timeLeft = 50;
  readKey(kit);
  EXPECT_EQ(session.watchdog.timeLeft, 50);
  readKey(kit);
  EXPECT_EQ(session.watchdog.clockStep, 3);
  EXPECT_EQ(session.watchdog.timeLeft, 47);
  EXPECT_EQ(session.watchdog.inactivityCount, 5);
}

TEST_F(KeyInputTest, ClosedSessionTouchesNothing) {
  // Waiting is on by intention: on a closed session readKey() must return at once with the error
  // code instead of waiting for a key.
  session.options.waitForKey = true;
  const std::int32_t reading = session.watchdog.lastClockReading;
  clock.advanceSeconds(10);
  console.pushKey('a');
  EXPECT_EQ(readKey(kit), 0);
  EXPECT_EQ(session.errorCode, kErrNoSession);
  // An unmoved reading shows that no pass ran, so the ten seconds were not charged.
  EXPECT_EQ(session.watchdog.lastClockReading, reading);
  EXPECT_FALSE(remoteKeyWaiting(kit));
  EXPECT_EQ(fossil.statusCalls, 0);
}

// What the next pass would end on, asked without making one: nothing is charged.
TEST_F(KeyInputTest, SessionMustEndForTimeChargedToNowOrTheCallerGone) {
  struct Case {
    const char* name;
    std::int32_t baud;
    bool timeAccounting;
    std::int32_t timeLeft;
    std::int32_t secondsSinceCharge;
    bool carrier;
    bool signalled;
    bool mustEnd;
  };
  // Ten seconds left and nine gone by still leaves one, so the session may go on; at ten gone by
  // it must end. A missing carrier counts on a remote call alone, while the signal counts on a
  // local call too, even with accounting off.
  const Case cases[] = {
      {"time left", 2400, true, 10, 9, true, false, false},
      {"time runs out by now", 2400, true, 10, 10, true, false, true},
      {"already out", 2400, true, 0, 0, true, false, true},
      {"accounting off", 2400, false, 10, 20, true, false, false},
      {"carrier lost", 2400, true, 3600, 0, false, false, true},
      {"local call has no carrier", 0, true, 3600, 0, false, false, false},
      {"hang-up signal on a local call", 0, false, 3600, 0, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.baud);
    session.options.timeAccounting = c.timeAccounting;
    session.watchdog.timeLeft = c.timeLeft;
    clock.advanceSeconds(c.secondsSinceCharge);
    fossil.carrier = c.carrier;
    fossil.signalled = c.signalled;
    EXPECT_EQ(sessionMustEnd(kit), c.mustEnd);
    // Asking must not charge: the time left stays as set, though the answer took the elapsed
    // seconds into account.
    EXPECT_EQ(session.watchdog.timeLeft, c.timeLeft);
    // The next case has to open with a carrier and without a pending signal.
    fossil.carrier = true;
    fossil.signalled = false;
  }
}

// Checks the console, the local ring, the driver and the remote ring one at a time. Each source is
// emptied before the next is filled, so that a true answer can come from the new one alone.
TEST_F(KeyInputTest, KeyWaitingIgnoresTheInputFlags) {
  open();
  session.options.localInput = false;
  session.options.remoteInput = false;
  EXPECT_FALSE(keyWaiting(kit));
  console.pushKey('a');
  EXPECT_TRUE(keyWaiting(kit));
  console.readKey();
  pushRing(session.rings.localRing, session.rings.localTail, "l");
  EXPECT_TRUE(keyWaiting(kit));
  // Moving the head up to the tail discards the ring's contents without reading them.
  session.rings.localHead = session.rings.localTail;
  fossil.incoming.push_back('f');
  EXPECT_TRUE(remoteKeyWaiting(kit));
  EXPECT_TRUE(keyWaiting(kit));
  fossil.incoming.clear();
  pushRing(session.rings.remoteRing, session.rings.remoteTail, "r");
  EXPECT_TRUE(remoteKeyWaiting(kit));

  open(0);
  fossil.incoming.push_back('f');
  EXPECT_FALSE(remoteKeyWaiting(kit));  // no line on a local call
  EXPECT_FALSE(keyWaiting(kit));
}

}  // namespace
}  // namespace doorkit
