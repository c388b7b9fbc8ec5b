#pragma once
// Pipe colour codes, an optional helper for a door's texts: "|00".."|15" set the
// foreground, "|16".."|23" the background 0..7. Anything else is text.
#include <string_view>

#include "doorkit/api.h"
#include "doorkit/colour_sink.h"
#include "doorkit/kit.h"

namespace doorkit {

// Plain characters go to the sink one at a time; a "|" with two characters after
// it is taken as a code or, failing that, written as three characters of text.
DOORKIT_API void interpret(std::string_view text, ColourSink& sink);

// The text to the caller and the local mirror through TerminalSink; nothing before the
// session opens (error code kErrNoSession).
DOORKIT_API void writePipeCoded(Kit& kit, std::string_view text);

}  // namespace doorkit
