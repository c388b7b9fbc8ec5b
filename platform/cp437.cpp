/*
 * Translates code page 437 bytes to Unicode through two tables and a fixed ASCII range, and
 * searches the upper table backwards for the byte of a typed character. Both directions share that
 * one table, so they cannot disagree.
 */
#include "platform/cp437.h"

#include <array>

namespace platform {

namespace {
// clang-format off
constexpr std::array<char32_t, 32> kLow = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};

// Indexed by byte minus 80h: E1h gives index 61h, the ß. A code point entered twice would make the
// reverse search return only its first byte.
constexpr std::array<char32_t, 128> kHigh = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0'};
// clang-format on
constexpr char32_t kHouse = U'⌂';  // 7Fh
}  // namespace

char32_t cp437ToUnicode(std::uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return kHouse;
  // 20h..7Eh equal their ASCII code points; 7Fh must be caught before this test.
  if (byte < 0x80) return byte;
  return kHigh[byte - 0x80u];
}

// Scans in table order: é stands at index 2, so it returns 82h.
std::optional<std::uint8_t> unicodeToCp437High(char32_t codePoint) {
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == codePoint) return static_cast<std::uint8_t>(0x80 + i);
  return std::nullopt;
}

}  // namespace platform
