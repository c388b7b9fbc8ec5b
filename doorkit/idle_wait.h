#pragma once
// The kit's waits: for input between watchdog passes, and the delay a hang-up ends.
#include "doorkit/api.h"
#include "doorkit/kit.h"

namespace doorkit {

// Waits for caller or local input until the next event at the latest: the clock's next
// whole second while the local screen shows, else the second that brings the next
// warning or timeout. Does not wait at all once the caller is gone.
DOORKIT_API void waitForInputOrNextEvent(Kit& kit);
// The console's delay, sending queued output first, that ends at once when the caller
// is gone (end of the line, SIGHUP, SIGTERM). A key arriving does not shorten it.
DOORKIT_API void watchfulDelay(Kit& kit, int milliseconds);

}  // namespace doorkit
