#pragma once
// The VGA card's 8x16 text font for CP437, one glyph per byte value.
#include <array>
#include <cstddef>
#include <cstdint>

namespace preview {

inline constexpr int kGlyphWidth = 8;    // pixels; bit 7 of a row byte is the leftmost
inline constexpr std::size_t kGlyphHeight = 16;  // pixel rows, top first

extern const std::array<std::array<std::uint8_t, kGlyphHeight>, 256> kFont8x16;

}  // namespace preview
