/*
 * Hands out the version literal, which has static storage, so callers never free it.
 */
#include "app/door_constants.h"

#include "bbsfile/version.h"

namespace walltag {

const char* version() { return WALLTAG_VERSION; }

}  // namespace walltag
