#include "doorfile/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace doorfile {
namespace {

// The last code point of each length and the first of the next: where an encoder
// that picks its length by the wrong bound goes wrong.
TEST(Utf8Test, EachLengthUpToItsBound) {
  const struct {
    char32_t point;
    std::string bytes;
  } cases[] = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {U'\u2591', "\xE2\x96\x91"},  // light shade, CP437 B0h
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    appendUtf8(out, c.point);
    EXPECT_EQ(out, "x" + c.bytes) << static_cast<unsigned>(c.point);
  }
}

}  // namespace
}  // namespace doorfile
