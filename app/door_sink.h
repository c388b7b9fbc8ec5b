#pragma once
// The door's texts to the caller and the local mirror go through the kit's terminal sink.
#include "doorkit/terminal_sink.h"

namespace walltag {

using DoorSink = doorkit::TerminalSink;

}  // namespace walltag
