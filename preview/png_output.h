#pragma once
// A screen as a PNG picture: 8x16 VGA glyphs in the PC palette, 640 pixels wide.
#include <array>
#include <cstdint>
#include <vector>

#include "preview/ansi_output.h"
#include "preview/screen.h"

namespace preview {

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  bool operator==(const Rgb&) const = default;
};
// The VGA text palette by PC colour number (6 brown, not dark yellow).
extern const std::array<Rgb, 16> kPcPalette;

// Rows `span` of `screen`, at least a full 25-row window (blank rows below), as PNG file
// bytes; 640 x 400 pixels for the window. Blinking cells are drawn in their visible phase.
// Empty when the encoder fails.
std::vector<std::uint8_t> encodePng(const Screen& screen, RowSpan span);

}  // namespace preview
