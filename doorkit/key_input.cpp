#include "doorkit/key_input.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "doorkit/hook_call.h"
#include "doorkit/idle_wait.h"
#include "doorkit/session_clock.h"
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

// Minutes without leading zeros, ":", two-digit seconds; `seconds` is not negative.
platform::Str255 minutesText(std::int64_t seconds) {
  platform::Str255 text = numberToText(static_cast<std::int32_t>(seconds / 60));
  text += ":";
  text += twoDigitText(static_cast<std::int32_t>(seconds % 60));
  return text;
}

// A figure as screen memory holds it: its cells (character, attribute, ...) for a value
// in a colour, and where they were last seen on a screen. The figures change once a
// second at most and a pass runs for every key, so the text is formed again only when
// the value changes, and the screen is looked at again only once something has been
// stored on one (Console::screenStores()); the cells are stored only where it no longer
// holds them (a redraw or other text went over them). The cells depend on the value and
// the colour alone, so one record per figure serves any kit.
struct FigureCells {
  std::int64_t value = INT64_MIN;
  std::uint8_t attribute = 0;
  std::array<char, 16> text{};  // "-35791394:08", the longest, has 12
  std::size_t length = 0;
  std::array<std::uint8_t, 32> cells{};
  const platform::Console* shownOn = nullptr;
  std::uint8_t shownRow = 0;
  std::uint64_t shownAt = 0;  // Console::screenStores() when last seen there

  bool holds(std::int64_t v, std::uint8_t a) const { return v == value && a == attribute; }

  template <typename Form>
  void form(std::int64_t newValue, std::uint8_t newAttribute, Form formText) {
    if (newValue != value) {
      const platform::Str255 formed = formText();
      length = std::min(formed.size(), text.size());
      std::copy_n(formed.view().data(), length, text.data());
      value = newValue;
    }
    attribute = newAttribute;
    for (std::size_t i = 0; i < length; ++i) {
      cells[2 * i] = static_cast<std::uint8_t>(text[i]);
      cells[2 * i + 1] = attribute;
    }
    shownOn = nullptr;
  }
  std::string_view view() const { return {text.data(), length}; }
};
FigureCells idleFigure;
FigureCells timeLeftFigure;

// A figure's few cells compared eight bytes at a time, inline: no library call.
bool sameCells(const std::uint8_t* screen, const std::uint8_t* cells, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= bytes; i += sizeof(std::uint64_t)) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, screen + i, sizeof a);
    std::memcpy(&b, cells + i, sizeof b);
    if (a != b) return false;
  }
  for (; i < bytes; ++i)
    if (screen[i] != cells[i]) return false;
  return true;
}

void showFigure(Kit& kit, std::uint8_t column, std::uint8_t row, FigureCells& figure) {
  constexpr int kColumns = platform::Console::kColumns;
  const bool fits = row <= platform::Console::kRows && column + static_cast<int>(figure.length) - 1 <= kColumns;
  const std::size_t at = (static_cast<std::size_t>(row - 1) * kColumns + column - 1) * 2;
  if (!fits || !sameCells(kit.console.screenMemory().data() + at, figure.cells.data(), 2 * figure.length))
    directTextWrite(kit, column, row, figure.view(), figure.attribute);  // stores the cells that differ
  figure.shownOn = &kit.console;
  figure.shownRow = row;
  figure.shownAt = platform::Console::screenStores();
}

// Nothing stored on any screen since the figure was last seen on this one: it is there.
inline void drawFigure(Kit& kit, std::uint8_t column, FigureCells& figure) {
  const std::uint8_t row = kit.session.statusLine.row;
  if (row == 0) return;
  if (figure.shownOn == &kit.console && figure.shownRow == row && figure.shownAt == platform::Console::screenStores())
    return;
  showFigure(kit, column, row, figure);
}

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

void chargeClock(Kit& kit) {
  WatchdogState& w = kit.session.watchdog;
  w.clockReading = clockSeconds(kit);
  w.clockStep = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.clockReading) -
                                          static_cast<std::uint32_t>(w.lastClockReading));
  w.lastClockReading = w.clockReading;  // advances with accounting off, so a pause is never charged
  if (!kit.session.options.timeAccounting) return;
  w.timeLeft = wrappingAdd(w.timeLeft, -w.clockStep);
  w.inactivityCount = wrappingAdd(w.inactivityCount, w.clockStep);
}

void takeKey(Kit& kit, KeyFilter filter, std::uint8_t key) {
  kit.session.watchdog.lastKey = filterKey(kit, filter, key);
  kit.session.watchdog.inactivityCount = 0;  // whatever the filter made of the key
}

// The key step. receive() waits for a byte, so the caller's source is taken only
// when a byte is known to be there; a local key that waits while local input is
// off stays unread, and the pass idles as if no key waited.
// True when the key taken came from the caller's line.
bool keyStep(Kit& kit) {
  Session& s = kit.session;
  const bool localWaits = kit.console.keyPressed() || !localRingEmpty(s);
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
  // A key the driver offers is one status() would report and receive() return, with
  // no other work for either: taking it is that pair without the two calls.
  std::uint8_t ready;
  if (remoteRingEmpty(s) && s.options.remoteInput && kit.remote() && sessionReady(kit) &&
      kit.fossil.takeReadyKey(ready)) {
    takeKey(kit, s.hooks.remoteKeyFilter, ready);
    return true;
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

}  // namespace

std::uint8_t readKey(Kit& kit) {
  if (!sessionReady(kit)) return 0;
  Session& s = kit.session;
  s.watchdog.lastKey = 0;
  s.watchdog.inactivityBell = false;  // the bells ring at most once per readKey()
  do {
    watchdogPass(kit);
  } while (s.watchdog.lastKey == 0 && s.options.waitForKey);
  return s.watchdog.lastKey;
}

void watchdogPass(Kit& kit) {
  chargeClock(kit);
  const bool callerKeyTaken = keyStep(kit);
  inactivityStep(kit);
  timeLeftStep(kit);
  carrierStep(kit, callerKeyTaken);
}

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
