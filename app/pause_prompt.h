#pragma once
// The animated "pause" prompt shown before the door hands the caller back.
#include "app/door.h"

namespace walltag {

// Animates until a key waits, reads it under the watchdog, ends the line and
// drains any keys that followed it.
void pausePrompt(Door& door);

}  // namespace walltag
