#pragma once
// UTF-8 for text shown on today's terminals (CP437 glyphs, screen cells).
#include <cstdint>
#include <string>

namespace doorfile {

// Appends `point` as UTF-8: one byte up to 7Fh, two up to 7FFh, three up to FFFFh,
// four beyond.
inline void appendUtf8(std::string& out, char32_t point) {
  const auto code = static_cast<std::uint32_t>(point);
  const auto put = [&](std::uint32_t value) { out += static_cast<char>(value); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | code >> 6);
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    put(0xE0 | code >> 12);
    put(0x80 | (code >> 6 & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | code >> 18);
    put(0x80 | (code >> 12 & 0x3F));
    put(0x80 | (code >> 6 & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

}  // namespace doorfile
