#include "doorkit/session_open_close.h"

#include <cstdint>
#include <cstdlib>

#include "doorkit/hook_call.h"
#include "doorkit/idle_wait.h"
#include "doorkit/session_clock.h"
#include "doorkit/status_line.h"
#include "doorkit/string_routines.h"
#include "platform/console.h"
#include "platform/fossil.h"
#include "platform/local_screen.h"
#include "platform/process.h"

namespace doorkit {

namespace {

constexpr std::uint8_t kLightGrey = 0x07;
constexpr int kColumns = platform::Console::kColumns;
constexpr std::uint8_t kSecondLineRow = 24;
constexpr std::uint8_t kBottomRow = 25;

constexpr std::int32_t kTimeLeftCap = 60000;  // seconds; anything above is taken as 59999
constexpr std::int32_t kTimeLeftCapped = 59999;
constexpr int kAfterInitMs = 1000;   // lets the driver settle before the first byte
constexpr int kBeforeDeinitMs = 500;  // lets the flushed output leave the line

constexpr std::string_view kInitializing = " Initializing Fossil Communications Driver... ";
constexpr std::string_view kDriver = " Driver: ";

LocalScreenHook localScreenHook = nullptr;

void statusMessage(Kit& kit, std::string_view first, std::string_view second = {}) {
  const Session& s = kit.session;
  if (s.statusLine.row == 0) return;
  platform::Str255 text(first);
  text.append(second);
  directTextWrite(kit, 1, s.statusLine.row, padRight(text, kColumns), s.statusLine.colours[kColRowFill]);
}

void initializeDriver(Kit& kit) {
  Session& s = kit.session;
  redrawStatusLine(kit);
  statusMessage(kit, kInitializing);
  s.options.localBell = false;  // the caller hears the bell; the sysop is spared it
  if (kit.fossil.initialize(kit.portIndex()) == platform::Fossil::kInitOk) {
    platform::DriverInfo info;
    kit.fossil.driverInfo(kit.portIndex(), info);
    s.driver.identification.assign(info.identification != nullptr ? info.identification : "");
    s.driver.fossilLevel = info.fossilLevel;
    s.driver.revision = info.revision;
    statusMessage(kit, kDriver, s.driver.identification);
  } else {
    s.errorCode = kErrNoDriver;  // the session goes on, remote all the same
  }
  watchfulDelay(kit, kAfterInitMs);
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

}  // namespace

void setLocalScreenHook(LocalScreenHook hook) { localScreenHook = hook; }

void sessionOpen(Kit& kit, std::int32_t portNumber, std::int32_t baudRate, std::int32_t connectRate,
                 std::string_view userName, std::string_view alias, std::int32_t timeLeft,
                 std::uint8_t emulation, std::uint8_t statusRow) {
  Session& s = kit.session;
  // Copied first: the texts may be the record's own fields.
  const ShortString<35> name(userName);
  const ShortString<35> aliasCopy(alias);

  callHook(kit, s.hooks.openHook);
  s.statusLine.row = statusRow;
  s.driver.portNumber = portNumber < 1 ? 1 : portNumber;
  s.driver.baudRate = baudRate;
  s.driver.connectRate = connectRate;
  s.driver.online = true;
  s.open = true;
  platform::endStartupPhase();

  if (kit.remote())
    initializeDriver(kit);
  else
    showLocalScreen(kit);

  s.caller.userName = name;
  s.caller.alias = aliasCopy;
  s.caller.emulation = emulation;
  s.watchdog.timeLeft = timeLeft > kTimeLeftCap ? kTimeLeftCapped : timeLeft;
  s.watchdog.lastClockReading = clockSeconds(kit);
  s.watchdog.inactivityCount = 0;
  redrawStatusLine(kit);
}

void sessionOpenFromRecord(Kit& kit, std::uint8_t statusRow) {
  const Session& s = kit.session;
  sessionOpen(kit, s.driver.portNumber, s.driver.baudRate, s.driver.connectRate, s.caller.userName,
              s.caller.alias, s.watchdog.timeLeft, s.caller.emulation, statusRow);
}

void sessionClose(Kit& kit) {
  Session& s = kit.session;
  if (kit.remote() && s.driver.online) {
    kit.fossil.flushOutput(kit.portIndex());
    watchfulDelay(kit, kBeforeDeinitMs);
    kit.fossil.deinitialize(kit.portIndex());
  }
  if (s.statusLine.row != 0) blankRow(kit, s.statusLine.row);
  if (s.statusLine.secondLine && s.statusLine.row == kBottomRow) blankRow(kit, kSecondLineRow);
  kit.console.textColor(kLightGrey);
  callHook(kit, s.hooks.exitHook);
  kit.process.exit(s.options.exitCode);
  std::abort();  // an exit that returned would leave the door running blind
}

}  // namespace doorkit
