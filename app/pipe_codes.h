#pragma once
// The door's own colour codes: "|00".."|15" set the foreground, "|16".."|23"
// the background 0..7. Anything else is text.
#include <string_view>

#include "app/colour_sink.h"

namespace walltag {

// Plain characters go to the sink one at a time; a "|" with two characters after
// it is taken as a code or, failing that, written as three characters of text.
void interpret(std::string_view text, ColourSink& sink);

}  // namespace walltag
