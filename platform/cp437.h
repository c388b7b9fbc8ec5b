#pragma once
// Code page 437, the PC's text-mode character set, as Unicode code points.
#include <cstdint>
#include <optional>

namespace platform {

// The glyph a PC draws for `byte`: 00h blank, 01h..1Fh the symbols (☺ ☻ ♥ ...),
// 7Fh ⌂, 80h..FFh accented letters, box drawing, Greek and maths.
char32_t cp437ToUnicode(std::uint8_t byte);

// The byte of 80h..FFh that draws `codePoint`, for typed non-ASCII keys; none for the rest.
std::optional<std::uint8_t> unicodeToCp437High(char32_t codePoint);

}  // namespace platform
