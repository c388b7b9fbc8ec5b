#pragma once
// What a caller sees of a display-file line: the BBS type's colour codes removed.
#include <cstdint>
#include <string_view>

#include "platform/short_string.h"

namespace bbsfile {

// The line without the colour codes of `bbsType` ("TG", "RG", "IQ", or "AN" with
// RG's codes); its length is the visible width. An unknown type removes nothing.
platform::Str255 visibleText(std::string_view line, std::string_view bbsType);

// Whether an introducer and the two characters after it form one of `bbsType`'s codes.
bool isColourCode(std::string_view bbsType, char introducer, char first, char second);

// Blanks appended up to `width` visible characters (cut at 255). An empty line
// stays empty, so a dropped "~MSGB~"/"~MSGC~" line still sees it as empty.
platform::Str255 padLine(const platform::Str255& line, std::int32_t width, std::string_view bbsType);

}  // namespace bbsfile
