#pragma once
// The animated "pause" prompt shown before the door hands the caller back.
#include "app/door.h"

namespace walltag {

// Animates until a key waits, reads it under the watchdog, ends the line and
// drains any keys that followed it. A hang-up, the time limit or the inactivity limit
// ends the session through the kit's handlers instead.
void pausePrompt(Door& door);

}  // namespace walltag
