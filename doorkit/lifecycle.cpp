#include "doorkit/lifecycle.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "doorkit/key_input.h"
#include "doorkit/status_line.h"
#include "doorkit/string_routines.h"
#include "doorkit/terminal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fossil.h"
#include "platform/input_wait.h"
#include "platform/local_screen.h"
#include "platform/os_version.h"
#include "platform/process.h"

namespace doorkit {

namespace {

constexpr std::uint8_t kLightGrey = 0x07;
constexpr std::uint8_t kLightRed = 12;
constexpr int kColumns = platform::Console::kColumns;
constexpr std::uint8_t kSecondLineRow = 24;
constexpr std::uint8_t kBottomRow = 25;

constexpr std::int32_t kTimeLeftCap = 60000;  // seconds; anything above is taken as 59999
constexpr std::int32_t kTimeLeftCapped = 59999;
constexpr int kAfterInitMs = 1000;   // lets the driver settle before the first byte
constexpr int kBeforeDeinitMs = 500;  // lets the flushed output leave the line
constexpr std::int64_t kMsPerSecond = 1000;
// An unwatched wait with no timer in sight still wakes this often (seconds); well inside
// poll()'s int milliseconds.
constexpr std::int64_t kLongestIdleSeconds = 3600;

constexpr std::string_view kInitializing = " Initializing Fossil Communications Driver... ";
constexpr std::string_view kDriver = " Driver: ";
constexpr std::string_view kLowTime = "\r\n* You have less then 1 minute left online!";
constexpr std::string_view kLostCarrier = "\r\n* Lost Carrier!\r\n";
constexpr std::string_view kInactivity = "\r\n* Keyboard inactivity timeout!";
constexpr std::string_view kTimeLimit = "\r\n* Daily time limit has been exceeded!";
constexpr std::string_view kOsName = "Linux v";

// The caller's keys the line editor accepts: printable ASCII, 20h to 7Eh.
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;

LocalScreenHook localScreenHook = nullptr;

void doNothing(Kit&) {}

ShortString<15> osDescription() {
  const platform::OsVersion version = platform::osVersion();
  platform::Str255 text(kOsName);
  text.append(numberToText(version.major));
  text.append(".");
  text.append(twoDigitText(version.minor));
  return ShortString<15>(text);
}

void setStartValues(Session& s) {
  s = Session{};
  s.lastCallDate.assign("01/01/80");
  s.homePhone.assign("000-000-0000");
  s.dataPhone.assign("000-000-0000");
  s.pageLength = 25;
  s.plainColourLock = 1;
  s.localBell = 1;
  s.idleRelease = 1;
  s.localInput = 1;
  s.remoteInput = 1;
  s.localEcho = 1;
  s.remoteOutput = 1;
  s.waitForKey = 1;
  s.timeAccounting = 1;
  s.inactivityLimit = 180;
  s.nodeNumber = 1;
  s.statusGap = 1;
  s.statusRow = 25;
  for (char c = kFirstPrintable; c <= kLastPrintable; ++c) s.allowedCharacters.push_back(c);
  s.productName.assign("bmFossil Driver Unit");
  s.productVersion.assign("1.02");
  s.productAuthor.assign("Quennell");
}

void installDefaultHooks(HookTable& hooks) {
  hooks.localKeyFilter = defaultKeyFilter;
  hooks.remoteKeyFilter = defaultKeyFilter;
  hooks.lowTimeWarning = defaultLowTimeWarning;
  hooks.carrierLost = defaultCarrierLost;
  hooks.inactivityTimeout = defaultInactivityTimeout;
  hooks.timeLimitExceeded = defaultTimeLimitExceeded;
  hooks.exitHook = doNothing;
  hooks.openHook = doNothing;
}

void callHook(Kit& kit, EventHook hook) {
  if (hook != nullptr) hook(kit);
}

void statusMessage(Kit& kit, std::string_view first, std::string_view second = {}) {
  const Session& s = kit.session;
  if (s.statusRow == 0) return;
  platform::Str255 text(first);
  text.append(second);
  directTextWrite(kit, 1, s.statusRow, padRight(text, kColumns), s.statusColours[kColRowFill]);
}

void blankRow(Kit& kit, std::uint8_t row) {
  directTextWrite(kit, 1, row, repeatText(" ", kColumns), kLightGrey);
}

void initializeDriver(Kit& kit) {
  Session& s = kit.session;
  redrawStatusLine(kit);
  statusMessage(kit, kInitializing);
  s.localBell = 0;  // the caller hears the bell; the sysop is spared it
  if (kit.fossil.initialize(kit.portIndex()) == platform::Fossil::kInitOk) {
    platform::DriverInfo info;
    kit.fossil.driverInfo(kit.portIndex(), info);
    s.driverIdentification.assign(info.identification != nullptr ? info.identification : "");
    s.fossilLevel = info.fossilLevel;
    s.driverRevision = info.revision;
    statusMessage(kit, kDriver, s.driverIdentification);
  } else {
    s.errorCode = kErrNoDriver;  // the session goes on, remote all the same
  }
  watchfulDelay(kit, kAfterInitMs);
}

void setStatusColours(Session& s, bool colour) {
  if (colour) {
    s.statusColours = kColourStatusColours;
    s.monochrome = 0;
  } else {
    s.statusColours.fill(kMonochromeStatusColour);
    s.monochrome = 1;
  }
}

// A local call shows the screen on the terminal the door was started from; only
// now is it known whether that terminal has colours.
void showLocalScreen(Kit& kit) {
  if (localScreenHook != nullptr)
    localScreenHook();
  else
    platform::showConsoleOnStdio(kit.console);
  if (!platform::consoleHasColours()) setStatusColours(kit.session, false);
}

// A shown screen's figures move once a second, so the wait ends with the clock's next
// whole second. Unwatched, nothing shows them: the wait lasts until the clock reaches the
// second whose charge brings the next warning or timeout, and that pass then waits to its
// next second as always, so every event comes at the moment it came with a screen.
int idleWaitMs(Kit& kit) {
  const std::int64_t now = kit.clock.milliseconds();
  const std::int64_t untilNextSecond = kMsPerSecond - now % kMsPerSecond;
  if (kit.console.host() != nullptr) return static_cast<int>(untilNextSecond);
  const std::int64_t seconds = std::min(secondsToWatchdogEvent(kit.session), kLongestIdleSeconds);
  if (seconds <= 1) return static_cast<int>(untilNextSecond);
  const std::int64_t wakeAt = (static_cast<std::int64_t>(kit.session.lastClockReading) + seconds) * kMsPerSecond;
  return static_cast<int>(std::max(wakeAt - now, untilNextSecond));
}

}  // namespace

void setLocalScreenHook(LocalScreenHook hook) { localScreenHook = hook; }

void kitStartup(Kit& kit) {
  kit.console.setAttribute(kLightGrey);
  Session& s = kit.session;
  setStartValues(s);
  // Linux: no DOS multitasker to give time back to, and no SHARE module.
  s.multitasker = kNoMultitasker;
  s.osDescription = osDescription();
  s.shareFlag = 0;
  setStatusColours(s, platform::consoleHasColours());
  installDefaultHooks(s.hooks);
  s.localHead = s.localTail = 0;
  s.remoteHead = s.remoteTail = 0;
  // No credits: there is no shift state to read at start-up.
}

void sessionOpen(Kit& kit, std::int32_t portNumber, std::int32_t baudRate, std::int32_t connectRate,
                 std::string_view userName, std::string_view alias, std::int32_t timeLeft,
                 std::uint8_t emulation, std::uint8_t statusRow) {
  Session& s = kit.session;
  // Copied first: the texts may be the record's own fields.
  const ShortString<35> name(userName);
  const ShortString<35> aliasCopy(alias);

  callHook(kit, s.hooks.openHook);
  s.statusRow = statusRow;
  s.portNumber = portNumber < 1 ? 1 : portNumber;
  s.baudRate = baudRate;
  s.connectRate = connectRate;
  s.online = 1;
  s.sessionOpen = 1;
  platform::endStartupPhase();

  if (kit.remote())
    initializeDriver(kit);
  else
    showLocalScreen(kit);

  s.userName = name;
  s.alias = aliasCopy;
  s.emulation = emulation;
  s.timeLeft = timeLeft > kTimeLeftCap ? kTimeLeftCapped : timeLeft;
  s.lastClockReading = clockSeconds(kit);
  s.inactivityCount = 0;
  redrawStatusLine(kit);
}

void sessionOpenFromRecord(Kit& kit, std::uint8_t statusRow) {
  const Session& s = kit.session;
  sessionOpen(kit, s.portNumber, s.baudRate, s.connectRate, s.userName, s.alias, s.timeLeft,
              s.emulation, statusRow);
}

void sessionClose(Kit& kit) {
  Session& s = kit.session;
  if (kit.remote() && s.online != 0) {
    kit.fossil.flushOutput(kit.portIndex());
    watchfulDelay(kit, kBeforeDeinitMs);
    kit.fossil.deinitialize(kit.portIndex());
  }
  if (s.statusRow != 0) blankRow(kit, s.statusRow);
  if (s.secondStatusLine != 0 && s.statusRow == kBottomRow) blankRow(kit, kSecondLineRow);
  kit.console.textColor(kLightGrey);
  callHook(kit, s.hooks.exitHook);
  kit.process.exit(s.exitCode);
  std::abort();  // an exit that returned would leave the door running blind
}

void waitForInputOrNextEvent(Kit& kit) {
  kit.fossil.drain();
  kit.console.present();
  if (kit.fossil.hangupSignalled()) return;  // the pass's carrier step ends the session now
  if (kit.remote()) {
    // Asking the line reads what came in: a key read into the driver here no longer wakes
    // the wait below, so it is taken by the next pass instead.
    const std::uint16_t status = kit.fossil.status(kit.portIndex());
    if ((status & platform::Fossil::kStatusCarrier) == 0 || (status & platform::Fossil::kStatusReceiveReady) != 0)
      return;
  }
  const int line = kit.remote() ? kit.fossil.inputDescriptor() : -1;
  const int keyboard = kit.console.host() != nullptr ? kit.console.host()->inputDescriptor() : -1;
  const int waitMs = idleWaitMs(kit);
  if (platform::waitForInput(line, keyboard, waitMs) == platform::InputWait::kNoDescriptor)
    kit.clock.sleepMilliseconds(waitMs);
}

void watchfulDelay(Kit& kit, int milliseconds) {
  kit.fossil.drain();
  kit.console.present();
  const std::int64_t end = kit.clock.milliseconds() + milliseconds;
  for (;;) {
    if (kit.fossil.hangupSignalled()) return;
    // Reads what came in: a caller's end of file shows here as lost carrier.
    const std::uint16_t status = kit.remote() ? kit.fossil.status(kit.portIndex()) : 0;
    if (kit.remote() && (status & platform::Fossil::kStatusCarrier) == 0) return;
    const std::int64_t left = end - kit.clock.milliseconds();
    if (left <= 0) return;
    // While a caller's key waits unread, the line stays readable: from then on only a
    // signal can end the wait early.
    const bool keyUnread = (status & platform::Fossil::kStatusReceiveReady) != 0;
    const int line = kit.remote() && !keyUnread ? kit.fossil.inputDescriptor() : -1;
    if (platform::waitForInput(line, -1, static_cast<int>(left)) == platform::InputWait::kNoDescriptor)
      kit.clock.sleepMilliseconds(static_cast<int>(left));
  }
}

// Monotonic whole seconds: a wall-clock jump (a leap day, daylight saving, a
// clock adjustment) would charge or refund a caller hours.
std::int32_t clockSeconds(Kit& kit) { return kit.clock.seconds(); }

platform::Str255 timeLeftText(std::int32_t timeLeft) {
  // 64 bits, so that the most negative figure has a magnitude.
  const std::int64_t value = timeLeft;
  const std::int64_t magnitude = value < 0 ? -value : value;
  platform::Str255 text(value < 0 ? "-" : "");
  text.append(twoDigitText(static_cast<std::int32_t>(magnitude / 3600)));
  text.append(":");
  text.append(twoDigitText(static_cast<std::int32_t>(magnitude % 3600 / 60)));
  text.append(":");
  text.append(twoDigitText(static_cast<std::int32_t>(magnitude % 60)));
  return text;
}

std::uint8_t defaultKeyFilter(Kit&, std::uint8_t key) { return key; }

void defaultLowTimeWarning(Kit& kit) {
  writeText(kit, "\a\a");
  const std::uint8_t noted = kit.console.attribute();
  setAttribute(kit, kLightRed);
  writeLines(kit, kLowTime, 1);
  setAttribute(kit, noted);
  kit.session.lowTimeWarned = 1;
}

void defaultCarrierLost(Kit& kit) {
  kit.session.online = 0;  // so that the close makes no driver call
  kit.console.textColor(kLightRed);
  kit.console.write(kLostCarrier);
  sessionClose(kit);
}

void defaultInactivityTimeout(Kit& kit) {
  setAttribute(kit, kLightRed);
  writeLines(kit, kInactivity, 1);
  sessionClose(kit);
}

void defaultTimeLimitExceeded(Kit& kit) {
  setAttribute(kit, kLightRed);
  writeLines(kit, timeLeftText(kit.session.timeLeft), 1);
  writeLines(kit, kTimeLimit, 1);
  sessionClose(kit);
}

}  // namespace doorkit
