/*
 * Writes the kit's stock messages for low time, a lost carrier, inactivity and the time limit. The
 * three endings finish with sessionClose(), while the low-time warning returns to the session.
 * After a lost carrier the message goes to the console alone, not through the kit's output
 * routines.
 */
#include "doorkit/default_handlers.h"

#include <string_view>

#include "doorkit/session_clock.h"
#include "doorkit/session_open_close.h"
#include "doorkit/terminal.h"
#include "platform/console.h"

namespace doorkit {

namespace {

constexpr std::uint8_t kLightRed = 12;

constexpr std::string_view kLowTime = "\r\n* You have less then 1 minute left online!";
constexpr std::string_view kLostCarrier = "\r\n* Lost Carrier!\r\n";
constexpr std::string_view kInactivity = "\r\n* Keyboard inactivity timeout!";
constexpr std::string_view kTimeLimit = "\r\n* Daily time limit has been exceeded!";

}  // namespace

std::uint8_t defaultKeyFilter(Kit&, std::uint8_t key) { return key; }

void defaultLowTimeWarning(Kit& kit) {
  writeText(kit, "\a\a");
  // Noted before light red is set, so the door's text goes on in its own colour after the warning.
  const std::uint8_t noted = kit.console.attribute();
  setAttribute(kit, kLightRed);
  writeLines(kit, kLowTime, 1);
  setAttribute(kit, noted);
  kit.session.watchdog.lowTimeWarned = true;
}

void defaultCarrierLost(Kit& kit) {
  kit.session.driver.online = false;  // so that the close makes no driver call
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
  // The time left is in seconds and may be below zero: -5 is shown as -00:00:05.
  writeLines(kit, timeLeftText(kit.session.watchdog.timeLeft), 1);
  writeLines(kit, kTimeLimit, 1);
  sessionClose(kit);
}

}  // namespace doorkit
