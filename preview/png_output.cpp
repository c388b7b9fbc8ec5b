/*
 * Turns a range of screen rows into a PNG in two steps. paint expands each cell's glyph into
 * pixels, one byte each, and encodePng passes them to libpng with a 16-entry colour map. A pixel's
 * value is the PC colour number itself, so kPcPalette has to keep its order. Nothing is kept
 * between calls.
 */
#include "preview/png_output.h"

#include <png.h>

#include <algorithm>
#include <cstddef>

#include "preview/font_8x16.h"

namespace preview {

const std::array<Rgb, 16> kPcPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

namespace {

constexpr int kWidth = Screen::kColumns * kGlyphWidth;  // pixels
constexpr int kGlyphRows = static_cast<int>(kGlyphHeight);
// Bit 7 of a glyph byte is its left edge; shifted right by x, the mask tests pixel x.
constexpr std::uint8_t kLeftmostPixel = 0x80;

// One palette index per pixel.
std::vector<std::uint8_t> paint(const Screen& screen, RowSpan span, int rows) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * static_cast<std::size_t>(rows * kGlyphRows));
  // Used for rows below the span; its default cells are spaces on black.
  const Screen::Row blank{};
  for (int r = 0; r < rows; ++r) {
    // Screen::row does not check its index, so the span has to lie within the screen's history.
    const Screen::Row& row = r < span.count ? screen.row(span.first + r) : blank;
    for (int c = 0; c < Screen::kColumns; ++c) {
      const Cell& cell = row[static_cast<std::size_t>(c)];
      const auto& glyph = kFont8x16[cell.character];
      const auto ink = static_cast<std::uint8_t>(foregroundOf(cell.attribute));
      const auto paper = static_cast<std::uint8_t>(backgroundOf(cell.attribute));
      for (int y = 0; y < kGlyphRows; ++y) {
        const std::uint8_t bits = glyph[static_cast<std::size_t>(y)];
        // Pixel rows of one cell are a full picture width apart. For r 1, c 2 and y 3 the offset
        // is (16 + 3) * 640 + 16 = 12176.
        std::uint8_t* out = &pixels[static_cast<std::size_t>((r * kGlyphRows + y) * kWidth + c * kGlyphWidth)];
        for (int x = 0; x < kGlyphWidth; ++x) out[x] = (bits & (kLeftmostPixel >> x)) ? ink : paper;
      }
    }
  }
  return pixels;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Screen& screen, RowSpan span) {
  const int rows = std::max(span.count, Screen::kRows);
  const std::vector<std::uint8_t> pixels = paint(screen, span, rows);

  std::array<png_byte, kPcPalette.size() * 3> colourMap{};
  for (std::size_t i = 0; i < kPcPalette.size(); ++i) {
    colourMap[i * 3] = kPcPalette[i].red;
    colourMap[i * 3 + 1] = kPcPalette[i].green;
    colourMap[i * 3 + 2] = kPcPalette[i].blue;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = static_cast<png_uint_32>(rows * kGlyphRows);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  // Foregrounds reach 15 and backgrounds 7, so no pixel points outside the map.
  image.colormap_entries = kPcPalette.size();

  // First call measures, second writes.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), kWidth, colourMap.data()))
    return {};
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), kWidth, colourMap.data())) {
    png_image_free(&image);
    return {};
  }
  // The second call stores the length it wrote in size, so the vector ends with the PNG data.
  bytes.resize(size);
  return bytes;
}

}  // namespace preview
