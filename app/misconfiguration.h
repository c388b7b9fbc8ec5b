#pragma once
// Settings that would otherwise make a run fail silently, looking like a caller who hung
// up or a local session nobody sees. Each is one plain line naming the setting and the
// fix, to stderr (no session is open yet), the local screen when shown, and the log.
#include <string>

#include "app/door.h"

namespace walltag {

// At start-up: a DOORKIT_CONSOLE that could not be used. The run goes on without it.
void reportConsoleProblem(Door& door);

// After DOOR.SYS has been read, before the session opens. A remote call's line that
// cannot be opened ends the run with 252, a local call with no screen to show it on with
// 253. DOORKIT_LINE set for a local call, and a port with baud rate 0, are warned about
// and the run goes on as a local call.
void checkSessionSetup(Door& door);

// A setting or a step that is wrong but lets the run go on (a WALLTAG.NET at fault, a
// post that did not go out): the line to stderr, the local screen and the log.
void reportWarning(Door& door, const std::string& text);

}  // namespace walltag
