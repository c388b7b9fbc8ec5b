#pragma once
// Key input under the session watchdog: time left, inactivity and carrier.
#include <cstdint>

#include "doorkit/kit.h"

namespace doorkit {

std::uint8_t readKey(Kit& kit);  // 0 when no key was taken
bool keyWaiting(Kit& kit);
bool remoteKeyWaiting(Kit& kit);
// The caller is gone: the line lost its carrier, or SIGHUP or SIGTERM came (which ends
// a local session too). Keys received before the hang-up are still waiting then.
// Every wait outside read key asks this, to end through the normal close.
bool callerGone(Kit& kit);
// One pass of the watchdog, as read key runs it.
void watchdogPass(Kit& kit);

}  // namespace doorkit
