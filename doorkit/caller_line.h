#pragma once
// Which descriptor carries the caller, from what DOOR32.SYS said (lines 1 and 2):
//  - comm type 2 with a handle that is an open socket or terminal, and no DOORKIT_LINE:
//    that descriptor, as "fd:N";
//  - comm type 0 with a handle that is an open socket (WWIV writes 0 for every call): a
//    remote call; its line is DOORKIT_LINE, else a terminal on standard input, else the socket;
//  - everything else (comm type 1, handle -1, a closed handle, DOOR.SYS): the line as set.
#include "doorkit/session.h"
#include "platform/line_choice.h"

namespace doorkit {

inline constexpr int kKeepLine = -1;

// The descriptor the line must use instead of its setting, or kKeepLine. Makes the
// record remote for the comm type 0 socket case; changes nothing else.
int chooseCallerLine(Session& session, const platform::LineChoice& choice);

}  // namespace doorkit
