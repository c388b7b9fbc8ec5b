/*
 * Checks pictures by a round trip: pictureOf renders a display file in the TG dialect, encodes the
 * shown rows as PNG and decodes them again to RGB. The tests compare picture sizes and single
 * pixels with kPcPalette, so a different but equivalent PNG encoding would still pass. Each test
 * asserts that decoding worked before it reads a pixel.
 */
#include "preview/png_output.h"

#include <png.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview/render.h"

namespace preview {
namespace {

// The size is set only once decoding has succeeded, so at() may be used only when valid is true.
// It does not check its coordinates.
struct Picture {
  bool valid = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;

  Rgb at(int x, int y) const {
    // Three bytes per pixel and no padding between rows: pixel (12, 8) of a 640-pixel picture
    // starts at (8 * 640 + 12) * 3 = 15396.
    const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// Decodes with libpng, as any viewer would.
Picture decode(const std::vector<std::uint8_t>& bytes) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 makes libpng pack the rows tightly, which at() relies on.
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return picture;
  picture.valid = true;
  picture.width = image.width;
  picture.height = image.height;
  return picture;
}

Picture pictureOf(const std::string& bytes, bool wholeFile = false) {
  const Screen screen = renderDisplayFile(bytes, "TG");
  return decode(encodePng(screen, shownRows(screen, wholeFile)));
}

TEST(PngOutputTest, ScreenIs640By400InThePcPalette) {
  // Row 1: a white full block on blue, a red blank, a yellow "A" on black.
  const Picture picture = pictureOf("`1F\xDB|16|20 |14|16A");
  ASSERT_TRUE(picture.valid);
  EXPECT_EQ(picture.width, 640u);
  EXPECT_EQ(picture.height, 400u);
  struct Pixel {
    const char* what;
    int x, y;
    int colour;
  };
  // Cells are 8 by 16 pixels: x 0..7 is the block, 8..15 the blank and 16..23 the "A".
  const Pixel pixels[] = {
      {"full block, top left", 0, 0, 15},
      {"full block, bottom right", 7, 15, 15},
      {"blank cell shows its background", 12, 8, 4},
      {"the A's crossbar is ink", 16 + 3, 7, 14},
      {"above the A is paper", 16 + 3, 0, 0},
      {"an untouched cell is black", 639, 399, 0},
  };
  for (const Pixel& p : pixels) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(picture.at(p.x, p.y), kPcPalette[static_cast<std::size_t>(p.colour)]);
  }
}

TEST(PngOutputTest, WholeFileGrowsPastTheWindow) {
  std::string bytes;
  // Thirty line ends leave 31 rows, so the window covers history rows 6..30 and only its last row
  // has no block.
  for (int line = 1; line <= 30; ++line) bytes += "|15\xDB\r\n";
  const Picture window = pictureOf(bytes);
  ASSERT_TRUE(window.valid);
  EXPECT_EQ(window.height, 400u);
  EXPECT_EQ(window.at(0, 24 * 16), kPcPalette[0]) << "the last row is the empty one after the last CR LF";
  const Picture whole = pictureOf(bytes, true);
  ASSERT_TRUE(whole.valid);
  EXPECT_EQ(whole.height, 31u * 16u);
  EXPECT_EQ(whole.at(0, 29 * 16), kPcPalette[15]);
}

}  // namespace
}  // namespace preview
