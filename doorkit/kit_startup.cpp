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

}  // namespace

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

}  // namespace doorkit
