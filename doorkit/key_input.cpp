#include "doorkit/key_input.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "doorkit/default_handlers.h"
#include "doorkit/hook_call.h"
#include "doorkit/idle_wait.h"
#include "doorkit/session_clock.h"
#include "doorkit/status_figure.h"
#include "doorkit/status_line.h"
#include "doorkit/string_routines.h"
#include "doorkit/terminal.h"
#include "platform/console.h"
#include "platform/fossil.h"

namespace doorkit {
namespace {

constexpr std::uint8_t kIdleColumn = 65;
constexpr std::uint8_t kTimeLeftColumn = 74;
constexpr std::int16_t kTimeLeftWidth = 6;     // the figure is padded to clear a longer old one
constexpr std::int32_t kIdleShownFrom = 16;    // seconds; less idle time reads "0:00"
constexpr std::uint16_t kWarningSeconds = 60;  // the warning minute before the limit
constexpr std::int32_t kLowTimeSeconds = 60;
constexpr int kBellPauseMs = 500;
constexpr std::string_view kTwoBells = "\a\a";
constexpr std::string_view kOneBell = "\a";

FigureCells idleFigure;
FigureCells timeLeftFigure;

// requireOpenSession() as readKey() and remoteKeyWaiting() need it on every pass: with
// the session open and the status line where it was drawn, no call.
bool sessionReady(Kit& kit) {
  Session& s = kit.session;
  if (!s.open || s.statusLine.row != s.statusLine.drawnRow) return requireOpenSession(kit);
  s.errorCode = kErrNone;
  return true;
}

bool localRingEmpty(const Session& s) { return s.rings.localHead == s.rings.localTail; }
bool remoteRingEmpty(const Session& s) { return s.rings.remoteHead == s.rings.remoteTail; }

// Wrapping sums: a clock step is a difference of 32-bit readings.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

[[gnu::always_inline]] inline void chargeClock(Kit& kit) {
  WatchdogState& w = kit.session.watchdog;
  w.clockReading = kit.clock.seconds();  // clockSeconds(), without the call
  w.clockStep = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.clockReading) -
                                          static_cast<std::uint32_t>(w.lastClockReading));
  w.lastClockReading = w.clockReading;  // advances with accounting off, so a pause is never charged
  if (!kit.session.options.timeAccounting) return;
  w.timeLeft = wrappingAdd(w.timeLeft, -w.clockStep);
  w.inactivityCount = wrappingAdd(w.inactivityCount, w.clockStep);
}

[[gnu::always_inline]] inline void takeKey(Kit& kit, KeyFilter filter, std::uint8_t key) {
  // The default filter passes every key as it is: no call for it.
  kit.session.watchdog.lastKey = filter == defaultKeyFilter ? key : filterKey(kit, filter, key);
  kit.session.watchdog.inactivityCount = 0;  // whatever the filter made of the key
}

// The key step, for all but a key the driver offers. receive() waits for a byte, so
// the caller's source is taken only when a byte is known to be there; a local key that
// waits while local input is off stays unread, and the pass idles as if no key waited.
// True when the key taken came from the caller's line.
[[gnu::noinline]] bool otherKeyStep(Kit& kit, bool localWaits) {
  Session& s = kit.session;
  if (localWaits && s.options.localInput) {
    std::uint8_t key;
    if (!localRingEmpty(s)) {
      key = s.rings.localRing[s.rings.localHead++];  // 8-bit head wraps from 255 to 0
    } else {
      key = kit.console.readKey();
    }
    takeKey(kit, s.hooks.localKeyFilter, key);
    return false;
  }
  if (remoteKeyWaiting(kit) && kit.remote() && s.options.remoteInput) {
    std::uint8_t key;
    if (!remoteRingEmpty(s)) {
      key = s.rings.remoteRing[s.rings.remoteHead++];
    } else {
      key = kit.fossil.receive(kit.portIndex());
    }
    takeKey(kit, s.hooks.remoteKeyFilter, key);
    return true;
  }
  if (s.options.idleRelease) waitForInputOrNextEvent(kit);
  return false;
}

// The key step as far as a key the driver offers: one status() would report and
// receive() return, with no other work for either. Taking it is that pair without the
// two calls, and under a flood nearly every key comes this way. A local key comes
// first. False when no offered key was taken; `localWaits` then tells the rest of the
// step whether a local key waits. `sessionKnownReady`: sessionReady() was true just
// before, and nothing since could have changed it.
[[gnu::always_inline]] inline bool offeredKeyStep(Kit& kit, bool& localWaits, bool sessionKnownReady) {
  Session& s = kit.session;
  localWaits = kit.console.keyPressed() || !localRingEmpty(s);
  if (localWaits && s.options.localInput) return false;
  std::uint8_t ready;
  if (!remoteRingEmpty(s) || !s.options.remoteInput || !kit.remote()) return false;
  if (!sessionKnownReady && !sessionReady(kit)) return false;
  if (!kit.fossil.takeReadyKey(ready)) return false;
  takeKey(kit, s.hooks.remoteKeyFilter, ready);
  return true;
}

void inactivityStep(Kit& kit) {
  Session& s = kit.session;
  if (s.options.inactivityLimit == 0) return;
  if (s.watchdog.inactivityCount >= static_cast<std::int32_t>(s.options.inactivityLimit)) {
    callHook(kit, s.hooks.inactivityTimeout);
    return;
  }
  // 16-bit unsigned on purpose: a limit below 60 wraps high and has no warning minute.
  const auto warningFrom = static_cast<std::uint16_t>(s.options.inactivityLimit - kWarningSeconds);
  if (s.watchdog.inactivityCount >= static_cast<std::int32_t>(warningFrom)) {
    const std::int64_t idle = s.watchdog.inactivityCount;
    const std::uint8_t colour = s.statusLine.colours[kColIdleWarning];
    if (!idleFigure.holds(idle, colour)) idleFigure.form(idle, colour, [&] { return minutesText(idle); });
    drawFigure(kit, kIdleColumn, idleFigure);
    if (!s.watchdog.inactivityBell) {
      writeText(kit, kTwoBells);
      watchfulDelay(kit, kBellPauseMs);  // sends the two bells before it waits
      writeText(kit, kOneBell);
      s.watchdog.inactivityBell = true;
    }
    return;
  }
  // Below kIdleShownFrom the figure reads 0:00, the text of 0 seconds.
  const std::int64_t shown = s.watchdog.inactivityCount < kIdleShownFrom ? 0 : s.watchdog.inactivityCount;
  const std::uint8_t colour = s.statusLine.colours[kColIdle];
  if (!idleFigure.holds(shown, colour)) idleFigure.form(shown, colour, [&] { return minutesText(shown); });
  drawFigure(kit, kIdleColumn, idleFigure);
}

// The time-left figure's text for `timeLeft`: padded to clear a longer old one.
platform::Str255 timeLeftFigureText(std::int64_t timeLeft) {
  if (timeLeft > 0) return padRight(minutesText(timeLeft), kTimeLeftWidth);
  platform::Str255 gone("-");
  gone += minutesText(-timeLeft);
  return padRight(gone, kTimeLeftWidth);
}

void timeLeftStep(Kit& kit) {
  Session& s = kit.session;
  const std::int64_t timeLeft = s.watchdog.timeLeft;
  const auto form = [&] { return timeLeftFigureText(timeLeft); };
  if (timeLeft <= 0) {
    const std::uint8_t colour = s.statusLine.colours[kColTimeGone];
    if (!timeLeftFigure.holds(timeLeft, colour)) timeLeftFigure.form(timeLeft, colour, form);
    drawFigure(kit, kTimeLeftColumn, timeLeftFigure);
    callHook(kit, s.hooks.timeLimitExceeded);
    return;
  }
  if (s.watchdog.timeLeft <= kLowTimeSeconds && !s.watchdog.lowTimeWarned) callHook(kit, s.hooks.lowTimeWarning);
  if (s.watchdog.timeLeft > kLowTimeSeconds) s.watchdog.lowTimeWarned = false;
  const std::uint8_t colour = s.statusLine.colours[kColTimeLeft];
  if (!timeLeftFigure.holds(timeLeft, colour)) timeLeftFigure.form(timeLeft, colour, form);
  drawFigure(kit, kTimeLeftColumn, timeLeftFigure);
}

// A caller's key taken in this pass is handed out before a lost carrier ends the
// session: the last answer, sent just before hanging up, still counts. The next pass
// looks. A local session has no carrier, but SIGHUP and SIGTERM end it the same way.
void carrierStep(Kit& kit, bool callerKeyTaken) {
  if (callerKeyTaken && kit.session.watchdog.lastKey != 0) return;
  if (callerGone(kit)) callHook(kit, kit.session.hooks.carrierLost);
}

// True when, after a caller's key, the steps above would find nothing to do: no figure
// to form or store, no hook to call, no bell, no mark to change. Under a flood nearly
// every pass is one of these, and this costs a fraction of the steps.
[[gnu::always_inline]] inline bool stepsAfterKeyIdle(const Kit& kit) {
  const Session& s = kit.session;
  const WatchdogState& w = s.watchdog;
  if (w.lastKey == 0) return false;  // the carrier step looks
  const std::uint8_t row = s.statusLine.row;
  const std::uint16_t limit = s.options.inactivityLimit;
  if (limit != 0) {
    // A limit of 60 s puts an idle count of 0 in its warning minute.
    if (w.inactivityCount != 0 || limit == kWarningSeconds) return false;
    if (!idleFigure.holds(0, s.statusLine.colours[kColIdle])) return false;
    if (row != 0 && !figureShown(kit, idleFigure, row)) return false;
  }
  const std::int32_t timeLeft = w.timeLeft;
  if (timeLeft <= 0) return false;
  // Above the low-time minute the mark is cleared, within it the warning is given once.
  if ((timeLeft > kLowTimeSeconds) == w.lowTimeWarned) return false;
  if (!timeLeftFigure.holds(timeLeft, s.statusLine.colours[kColTimeLeft])) return false;
  return row == 0 || figureShown(kit, timeLeftFigure, row);
}

[[gnu::noinline]] void laterSteps(Kit& kit, bool callerKeyTaken) {
  inactivityStep(kit);
  timeLeftStep(kit);
  carrierStep(kit, callerKeyTaken);
}

// What follows the key step: nothing when a caller's key came with nothing else due.
inline void stepsAfterKey(Kit& kit, bool callerKeyTaken) {
  if (callerKeyTaken && stepsAfterKeyIdle(kit)) return;
  laterSteps(kit, callerKeyTaken);
}

void pass(Kit& kit) {
  chargeClock(kit);
  bool localWaits = false;
  const bool offered = offeredKeyStep(kit, localWaits, false);
  stepsAfterKey(kit, offered || otherKeyStep(kit, localWaits));
}

// readKey() after its first pass's key step, out of line: the common case, an offered
// key with nothing else due, stays short.
[[gnu::noinline]] std::uint8_t finishReadKey(Kit& kit, bool offered, bool localWaits) {
  stepsAfterKey(kit, offered || otherKeyStep(kit, localWaits));
  Session& s = kit.session;
  while (s.watchdog.lastKey == 0 && s.options.waitForKey) pass(kit);
  return s.watchdog.lastKey;
}

}  // namespace

std::uint8_t readKey(Kit& kit) {
  if (!sessionReady(kit)) return 0;
  WatchdogState& w = kit.session.watchdog;
  w.lastKey = 0;
  w.inactivityBell = false;  // the bells ring at most once per readKey()
  // The first pass: the clock, then the key step, with the session just found ready.
  chargeClock(kit);
  bool localWaits = false;
  const bool offered = offeredKeyStep(kit, localWaits, true);
  if (offered && stepsAfterKeyIdle(kit)) return w.lastKey;  // a key, and nothing else due
  return finishReadKey(kit, offered, localWaits);
}

void watchdogPass(Kit& kit) { pass(kit); }

std::int64_t secondsToWatchdogEvent(const Session& s) {
  if (!s.options.timeAccounting) return kNoWatchdogEvent;
  const std::int64_t timeLeft = s.watchdog.timeLeft;
  const std::int64_t idle = s.watchdog.inactivityCount;
  const std::int64_t limit = s.options.inactivityLimit;
  const auto warningFrom = static_cast<std::uint16_t>(s.options.inactivityLimit - kWarningSeconds);
  // What the steps after this wait will do.
  if (timeLeft <= 0 || (timeLeft <= kLowTimeSeconds && !s.watchdog.lowTimeWarned)) return 0;
  if (limit != 0 && (idle >= limit || (idle >= warningFrom && !s.watchdog.inactivityBell))) return 0;
  // The charge that brings the next of them.
  std::int64_t next = timeLeft;  // time limit
  if (timeLeft > kLowTimeSeconds) next = std::min(next, timeLeft - kLowTimeSeconds);
  if (limit != 0) {
    next = std::min(next, limit - idle);
    if (idle < warningFrom && warningFrom < limit) next = std::min(next, warningFrom - idle);
  }
  return next;
}

bool keyWaiting(Kit& kit) {
  // The caller's echo goes out before the local screen is painted: painting is slower.
  if (kit.remote()) kit.fossil.drain();
  if (kit.console.keyPressed()) return true;
  if (!localRingEmpty(kit.session)) return true;
  return remoteKeyWaiting(kit);
}

bool callerGone(Kit& kit) {
  if (kit.fossil.hangupSignalled()) return true;
  return kit.remote() && (kit.fossil.status(kit.portIndex()) & platform::Fossil::kStatusCarrier) == 0;
}

bool sessionMustEnd(Kit& kit) {
  const Session& s = kit.session;
  if (s.options.timeAccounting) {
    const std::int32_t elapsed = clockSeconds(kit) - s.watchdog.lastClockReading;
    if (s.watchdog.timeLeft - elapsed <= 0) return true;
    const std::int32_t limit = s.options.inactivityLimit;
    if (limit != 0 && s.watchdog.inactivityCount + elapsed >= limit) return true;
  }
  return callerGone(kit);
}

bool remoteKeyWaiting(Kit& kit) {
  if (!sessionReady(kit) || !kit.remote()) return false;
  const std::uint16_t status = kit.fossil.status(kit.portIndex());
  return (status & platform::Fossil::kStatusReceiveReady) != 0 || !remoteRingEmpty(kit.session);
}

}  // namespace doorkit
