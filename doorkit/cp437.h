#pragma once
// Callers' texts are in code page 437, the PC's character set; a door that writes them to a
// log or a file in UTF-8 converts each byte.
#include <cstdint>

#include "doorkit/api.h"

namespace doorkit {

// The glyph a PC draws for `byte`: 00h blank, 01h..1Fh the symbols, 7Fh a house, 80h..FFh
// accented letters, box drawing, Greek and maths.
DOORKIT_API char32_t cp437ToUnicode(std::uint8_t byte);

}  // namespace doorkit
