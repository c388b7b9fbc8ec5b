/*
 * Computes the screen attribute that results from one three-character colour code. applyColourCode
 * first asks the dialect check whether the triple is a code at all, then decodes it by its
 * introducer. Backquote codes replace the whole attribute, while pipe codes go through
 * applyEffect, which changes only part of it.
 */
#include "preview/colour_code.h"

#include "bbsfile/visible_text.h"
#include "preview/screen.h"

namespace preview {

namespace {

enum class Effect { kForeground, kBackground, kBlinkingBackground };

// "|" and a two-digit number: which numbers do what, and the colour of the first one.
struct PipeRange {
  int first;
  int last;
  Effect effect;
};
constexpr PipeRange kPipeRanges[] = {
    {0, 15, Effect::kForeground},
    {16, 23, Effect::kBackground},
    {24, 31, Effect::kBlinkingBackground},
};

constexpr char kPipe = '|';
constexpr char kBackquote = '`';
constexpr char kIqBackground = 'B';  // "|B" and a digit

// A foreground code leaves background and blink alone. A background code keeps only the
// foreground, so blink is cleared unless the effect sets it again.
std::uint8_t applyEffect(Effect effect, int colour, std::uint8_t attribute) {
  const auto keep = [&](std::uint8_t mask) { return static_cast<std::uint8_t>(attribute & mask); };
  const auto background = static_cast<std::uint8_t>(colour << kBackgroundShift);
  switch (effect) {
    case Effect::kForeground:
      return static_cast<std::uint8_t>(keep(kBackgroundMask | kBlinkBit) | colour);
    case Effect::kBackground:
      return static_cast<std::uint8_t>(keep(kForegroundMask) | background);
    case Effect::kBlinkingBackground:
      return static_cast<std::uint8_t>(keep(kForegroundMask) | background | kBlinkBit);
  }
  return attribute;
}

// Valid only for 0-9 and A-F: 'C' gives 12. A small letter would give a wrong value.
int hexValue(char digit) { return digit <= '9' ? digit - '0' : digit - 'A' + 10; }

}  // namespace

std::optional<std::uint8_t> applyColourCode(std::string_view bbsType, std::string_view code,
                                            std::uint8_t attribute) {
  // The length is tested first, because the dialect check reads three characters.
  if (code.size() < kCodeLength || !bbsfile::isColourCode(bbsType, code[0], code[1], code[2]))
    return std::nullopt;
  // The dialect check above admits only capital hex digits and decimal digits here.
  if (code[0] == kBackquote) return static_cast<std::uint8_t>(hexValue(code[1]) << 4 | hexValue(code[2]));
  // No effect is known here for a code with another introducer, so the caller gets none.
  if (code[0] != kPipe) return std::nullopt;
  // Must come before the number is computed, since 'B' is not a decimal digit.
  if (code[1] == kIqBackground) return applyEffect(Effect::kBackground, code[2] - '0', attribute);
  // "|27" gives 27, which falls in 24..31: background 27 - 24 = 3, blinking.
  const int number = (code[1] - '0') * 10 + (code[2] - '0');
  for (const PipeRange& range : kPipeRanges) {
    if (number >= range.first && number <= range.last)
      return applyEffect(range.effect, number - range.first, attribute);
  }
  return std::nullopt;
}

}  // namespace preview
