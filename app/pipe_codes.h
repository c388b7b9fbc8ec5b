#pragma once
// The door's texts carry the kit's pipe colour codes.
#include "doorkit/pipe_codes.h"

namespace walltag {

using doorkit::interpret;

}  // namespace walltag
