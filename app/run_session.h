#pragma once
// The session half of the run: DOOR.SYS, session open, the dialogue, the save,
// the pause and the session close. It does not return.
#include "app/door.h"

namespace walltag {

[[noreturn]] void runSession(Door& door);

}  // namespace walltag
