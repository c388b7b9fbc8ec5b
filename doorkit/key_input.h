#pragma once
// Key input under the session watchdog: time left, inactivity and carrier.
#include <cstdint>
#include <climits>

#include "doorkit/api.h"
#include "doorkit/kit.h"

namespace doorkit {

DOORKIT_API std::uint8_t readKey(Kit& kit);  // 0 when no key was taken
DOORKIT_API bool keyWaiting(Kit& kit);
DOORKIT_API bool remoteKeyWaiting(Kit& kit);
// The caller is gone: the line lost its carrier, or SIGHUP or SIGTERM came (which ends
// a local session too). Keys received before the hang-up are still waiting then.
// Every wait outside readKey() asks this, to end through the normal close.
DOORKIT_API bool callerGone(Kit& kit);
// True when the next watchdog pass would end the session for time, inactivity or the
// caller: with time accounting on, the time left charged up to now is gone or the idle
// time charged up to now reaches the inactivity limit; or callerGone().
// For a wait that asks keyWaiting() only and so would otherwise never end.
DOORKIT_API bool sessionMustEnd(Kit& kit);
// One pass of the watchdog, as readKey() runs it.
DOORKIT_API void watchdogPass(Kit& kit);
// Whole seconds the clock must still move, counted from the last clock reading, before
// a pass finds something to do (a warning, a bell, a timeout, the time limit): 0 when the
// steps after this pass's wait act, kNoWatchdogEvent when time accounting is off.
inline constexpr std::int64_t kNoWatchdogEvent = INT64_MAX;
DOORKIT_API std::int64_t secondsToWatchdogEvent(const Session& s);

}  // namespace doorkit
