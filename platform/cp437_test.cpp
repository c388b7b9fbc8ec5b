/*
 * Checks the code page 437 conversions against hand-picked glyphs, then over the byte range for
 * uniqueness and for a round trip through the upper half.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {{0x00, U' '}, {0x01, U'☺'}, {0x0D, U'♪'}, {0x1B, U'←'}, {0x41, U'A'},
                        {0x7F, U'⌂'}, {0x80, U'Ç'}, {0xB3, U'│'}, {0xC9, U'╔'}, {0xDB, U'█'},
                        {0xE1, U'ß'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFF, U'\u00A0'}};
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<std::uint32_t>(cp437ToUnicode(c.byte)), static_cast<std::uint32_t>(c.glyph))
        << "byte " << static_cast<int>(c.byte);
}

// Starts at 1 because 00h and 20h both draw a blank, so NUL would collide with the space.
TEST(Cp437Test, EveryByteButNulDrawsItsOwnGlyph) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " repeats a glyph";
    // Outside printable ASCII no glyph may fall back to a control code or plain letter. The bound
    // is inclusive since FFh maps to U+00A0 itself.
    if (b < 0x20 || b >= 0x7F) {
      EXPECT_GE(static_cast<std::uint32_t>(glyph), 0xA0u) << "byte " << b;
    }
  }
}

TEST(Cp437Test, TypedCharactersFindTheirHighByte) {
  EXPECT_EQ(unicodeToCp437High(U'é'), std::optional<std::uint8_t>(0x82));
  EXPECT_EQ(unicodeToCp437High(U'▓'), std::optional<std::uint8_t>(0xB2));
  EXPECT_EQ(unicodeToCp437High(U'A'), std::nullopt) << "ASCII is not a high byte";
  EXPECT_EQ(unicodeToCp437High(U'☺'), std::nullopt) << "the low glyphs are never typed";
  EXPECT_EQ(unicodeToCp437High(U'€'), std::nullopt);
  // The round trip breaks if two upper bytes share a glyph, as the search would return the lower
  // one.
  for (int b = 0x80; b < 256; ++b)
    EXPECT_EQ(unicodeToCp437High(cp437ToUnicode(static_cast<std::uint8_t>(b))),
              std::optional<std::uint8_t>(static_cast<std::uint8_t>(b)));
}

}  // namespace
}  // namespace platform
