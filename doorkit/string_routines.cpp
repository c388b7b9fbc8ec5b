/*
 * Builds short texts by appending into a Str255, so each text result stays within 255 characters,
 * and turns numbers into text and back. Nothing is kept between calls.
 */
#include "doorkit/string_routines.h"

#include <cstdint>

#include "platform/ascii.h"
#include "platform/number_text.h"

namespace doorkit {

using platform::Str255;

Str255 repeatText(std::string_view text, std::int16_t count) {
  Str255 out;
  // Stops once the text is full, so "abc" 200 times ends after 85 rounds; a count of zero or less
  // gives an empty text.
  for (std::int16_t i = 0; i < count && out.size() < Str255::kCapacity; ++i) out.append(text);
  return out;
}

Str255 padRight(std::string_view text, std::int16_t width) {
  Str255 out(text);
  while (static_cast<int>(out.size()) < width && out.size() < Str255::kCapacity) out.push_back(' ');
  return out;
}

Str255 upperCase(std::string_view text) {
  Str255 out(text);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = platform::asciiUpper(out[i]);
  return out;
}

Str255 numberToText(std::int32_t value) {
  char digits[12];
  int n = 0;
  // Work in 64 bits so that the most negative value has a magnitude.
  std::int64_t v = value;
  const bool negative = v < 0;
  if (negative) v = -v;
  do {
    // Lowest digit first, read back in reverse below: 120 is stored as 0, 2, 1.
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  Str255 out;
  if (negative) out.push_back('-');
  while (n > 0) out.push_back(digits[--n]);
  return out;
}

Str255 twoDigitText(std::int32_t value) {
  Str255 text = numberToText(value);
  // Just 0 to 9 have one character; -3 already has two and gets no zero.
  if (text.size() == 1) {
    Str255 padded("0");
    padded.append(text);
    return padded;
  }
  return text;
}

std::int32_t textToNumber(std::string_view text) { return platform::parseNumber(text).value_or(0); }

Str255 removeBlanks(std::string_view text) {
  Str255 out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

}  // namespace doorkit
