#pragma once
// The door's colour sinks are the kit's.
#include "doorkit/colour_sink.h"

namespace walltag {

using doorkit::ColourSink;

}  // namespace walltag
