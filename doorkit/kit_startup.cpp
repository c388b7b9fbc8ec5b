/*
 * Brings the session record to a known state before a session is opened. kitStartup() first
 * replaces the whole record with a fresh one holding the start values, then adds what depends on
 * the machine and finally the default hooks. That order matters, because the replacement would
 * wipe out anything stored earlier.
 */
#include "doorkit/kit_startup.h"

#include <cstdint>

#include "doorkit/default_handlers.h"
#include "doorkit/status_line.h"
#include "doorkit/string_routines.h"
#include "platform/console.h"
#include "platform/local_screen.h"
#include "platform/os_version.h"

namespace doorkit {

namespace {

constexpr std::uint8_t kLightGrey = 0x07;
constexpr std::string_view kOsName = "Linux v";

// The caller's keys editLine() accepts: printable ASCII, 20h to 7Eh.
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;

void doNothing(Kit&) {}

// Major 6 and minor 1 give "Linux v6.01", since the minor version takes at least two digits.
ShortString<15> osDescription() {
  const platform::OsVersion version = platform::osVersion();
  platform::Str255 text(kOsName);
  text.append(numberToText(version.major));
  text.append(".");
  text.append(twoDigitText(version.minor));
  return ShortString<15>(text);
}

void setStartValues(Session& s) {
  // Clears every field, so those not listed below hold the record's own defaults, among them a
  // session that is not open.
  s = Session{};
  s.caller.lastCallDate.assign("01/01/80");
  s.caller.homePhone.assign("000-000-0000");
  s.caller.dataPhone.assign("000-000-0000");
  s.caller.pageLength = 25;
  s.options.plainColourLock = true;
  s.options.localBell = true;
  s.options.idleRelease = true;
  s.options.localInput = true;
  s.options.remoteInput = true;
  s.options.localEcho = true;
  s.options.remoteOutput = true;
  s.options.waitForKey = true;
  s.options.timeAccounting = true;
  s.options.inactivityLimit = 180;
  s.caller.nodeNumber = 1;
  s.statusLine.gap = 1;
  s.statusLine.row = 25;
  // Adds 7Eh - 20h + 1 = 95 characters. Stopping at 7Eh also lets even a signed char step past the
  // end without overflowing.
  for (char c = kFirstPrintable; c <= kLastPrintable; ++c) s.options.allowedCharacters.push_back(c);
  s.statusLine.productName.assign("bmFossil Driver Unit");
  s.statusLine.productVersion.assign("1.02");
  s.statusLine.productAuthor.assign("Quennell");
}

void installDefaultHooks(HookTable& hooks) {
  hooks.localKeyFilter = defaultKeyFilter;
  hooks.remoteKeyFilter = defaultKeyFilter;
  hooks.lowTimeWarning = defaultLowTimeWarning;
  hooks.carrierLost = defaultCarrierLost;
  hooks.inactivityTimeout = defaultInactivityTimeout;
  hooks.timeLimitExceeded = defaultTimeLimitExceeded;
  // These two get a function that does nothing, so the table has no empty entry.
  hooks.exitHook = doNothing;
  hooks.openHook = doNothing;
}

}  // namespace

// On an open session this would drop its state without closing it: no exit hook runs and the
// driver is not told.
void kitStartup(Kit& kit) {
  kit.console.setAttribute(kLightGrey);
  Session& s = kit.session;
  setStartValues(s);
  // Linux: no DOS multitasker to give time back to, and no SHARE module.
  s.environment.multitasker = kNoMultitasker;
  s.environment.osDescription = osDescription();
  s.environment.shareFlag = false;
  setStatusColours(s, platform::consoleHasColours());
  installDefaultHooks(s.hooks);
  s.rings.localHead = s.rings.localTail = 0;
  s.rings.remoteHead = s.rings.remoteTail = 0;
  // No credits: there is no shift state to read at start-up.
}

}  // namespace doorkit
