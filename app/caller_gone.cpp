/*
 * Passes the lock wait's question on to the kit's own check.
 */
#include "app/caller_gone.h"

#include "doorkit/key_input.h"

namespace walltag {

bool CallerGone::mustGiveUp() { return doorkit::callerGone(kit_); }

}  // namespace walltag
