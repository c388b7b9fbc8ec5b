#pragma once
// Types a display file onto a screen the way the BBS shows it to a caller.
#include <string_view>

#include "preview/screen.h"

namespace preview {

// `bytes` is the file as stored (CP437). The colour codes of `bbsType` ("TG", "RG" or
// "IQ") change the attribute; any other code is text. For "AN" the ANSI control
// sequences do instead (SGR sets colours, others are consumed) and pipe codes are text. CR goes to column 1, LF down a
// row, TAB to the next stop; 1Ah ends the file; every other byte, a control byte too, is
// drawn as its CP437 glyph.
Screen renderDisplayFile(std::string_view bytes, std::string_view bbsType);

}  // namespace preview
