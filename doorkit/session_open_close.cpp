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
  if (s.statusRow == 0) return;
  platform::Str255 text(first);
  text.append(second);
  directTextWrite(kit, 1, s.statusRow, padRight(text, kColumns), s.statusColours[kColRowFill]);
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

}  // namespace doorkit
