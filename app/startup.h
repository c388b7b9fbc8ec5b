#pragma once
// The local phase of the run: banner, command line, the door's files and the
// configuration. Every message goes to the local screen only.
#include "app/door.h"

namespace walltag {

// Fills the door's start-up values, or ends the run: 255 after a refusal, the
// DOS error number after a failed file operation. Returns when all is ready
// for the session.
void runStartup(Door& door, int argc, const char* const* argv);

}  // namespace walltag
