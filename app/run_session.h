#pragma once
// The session half of the run: DOOR.SYS, sessionOpen(), the dialogue, the save,
// the pause and sessionClose(). It does not return.
#include "app/door.h"

namespace walltag {

[[noreturn]] void runSession(Door& door);

}  // namespace walltag
