#pragma once
// Key input under the session watchdog: time left, inactivity and carrier.
#include <cstdint>

#include "doorkit/kit.h"

namespace doorkit {

std::uint8_t readKey(Kit& kit);  // 0 when no key was taken
bool keyWaiting(Kit& kit);
bool remoteKeyWaiting(Kit& kit);
// One pass of the watchdog, as read key runs it.
void watchdogPass(Kit& kit);

}  // namespace doorkit
