/*
 * Reads one control sequence at the start of the bytes and works out the attribute it leaves
 * behind. applyControlSequence first finds the end of the sequence, then passes its numbers from
 * left to right to apply, which looks each up in kParameters. Each number works on the result of
 * the one before, so their order matters. No state survives a call: the caller hands in the
 * current attribute and takes back the new one with the length to skip.
 */
#include "preview/sgr_sequence.h"

#include <array>

#include "preview/screen.h"

namespace preview {

namespace {

constexpr char kEscape = '\x1B';
constexpr char kIntroducer = '[';
constexpr char kSgrFinal = 'm';
constexpr char kSeparator = ';';
constexpr std::string_view kPrivateMarkers = "<=>?";  // "ESC[?25h" and the like are no SGR

// ANSI colour order (1 red, 4 blue) to PC order (1 blue, 4 red).
constexpr std::array<std::uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};
// Bold and the colours 90..97 set this same bit, so 22 also dims a colour set by 94.
constexpr std::uint8_t kBright = 0x08;

enum class Effect { kReset, kBold, kNormal, kBlink, kSteady, kForeground, kBrightForeground, kBackground };

// SGR parameters by number; a range takes its colour from the offset.
struct Parameter {
  int first;
  int last;
  Effect effect;
};
// The ranges do not overlap, so at most one entry matches a number.
constexpr Parameter kParameters[] = {
    {0, 0, Effect::kReset},         {1, 1, Effect::kBold},        {5, 5, Effect::kBlink},
    {22, 22, Effect::kNormal},      {25, 25, Effect::kSteady},    {30, 37, Effect::kForeground},
    {39, 39, Effect::kForeground},  // default: light grey, bold kept
    {40, 47, Effect::kBackground},  {49, 49, Effect::kBackground},  // default: black
    {90, 97, Effect::kBrightForeground},
};

// 33 in the range from 30 has offset 3, which is PC colour 6. The bound keeps the lookup inside
// the table of eight.
std::uint8_t colourOf(int number, int first) {
  const int offset = number - first;
  return offset < 8 ? kAnsiToPc[static_cast<std::size_t>(offset)] : 0;
}

std::uint8_t apply(int number, std::uint8_t attribute) {
  for (const Parameter& p : kParameters) {
    if (number < p.first || number > p.last) continue;
    const auto fg = static_cast<std::uint8_t>(attribute & kForegroundMask);
    const auto rest = static_cast<std::uint8_t>(attribute & ~kForegroundMask);
    switch (p.effect) {
      case Effect::kReset: return kLightGreyOnBlack;
      case Effect::kBold: return static_cast<std::uint8_t>(attribute | kBright);
      case Effect::kNormal: return static_cast<std::uint8_t>(attribute & ~kBright);
      case Effect::kBlink: return static_cast<std::uint8_t>(attribute | kBlinkBit);
      case Effect::kSteady: return static_cast<std::uint8_t>(attribute & ~kBlinkBit);
      case Effect::kForeground: {
        const std::uint8_t colour = number == 39 ? 7 : colourOf(number, p.first);
        // Bold outlives a change of colour: after 1, the parameter 33 gives 8 | 6 = 14.
        return static_cast<std::uint8_t>(rest | (fg & kBright) | colour);
      }
      case Effect::kBrightForeground:
        return static_cast<std::uint8_t>(rest | kBright | colourOf(number, p.first));
      case Effect::kBackground: {
        const std::uint8_t colour = number == 49 ? 0 : colourOf(number, p.first);
        // Only bits 4..6 are replaced, so blink and foreground stay: 44 turns 87h into 97h.
        return static_cast<std::uint8_t>((attribute & ~kBackgroundMask) | colour << kBackgroundShift);
      }
    }
  }
  return attribute;
}

// Bytes from 80h up fail all three tests, whether char is signed or not.
bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

std::optional<Sequence> applyControlSequence(std::string_view bytes, std::uint8_t attribute) {
  if (bytes.size() < 3 || bytes[0] != kEscape || bytes[1] != kIntroducer) return std::nullopt;
  std::size_t end = 2;
  while (end < bytes.size() && isParameterByte(bytes[end])) ++end;
  const std::size_t parametersEnd = end;
  while (end < bytes.size() && isIntermediateByte(bytes[end])) ++end;
  // Without a final byte there is no length to skip, and the caller can draw the ESC as text.
  if (end == bytes.size() || !isFinalByte(bytes[end])) return std::nullopt;
  // Keeps the attribute as it came in, so returning this later also drops numbers the loop has
  // already applied.
  const Sequence ignored{end + 1, attribute};
  const std::string_view parameters = bytes.substr(2, parametersEnd - 2);
  if (bytes[end] != kSgrFinal || parametersEnd != end) return ignored;
  if (!parameters.empty() && kPrivateMarkers.find(parameters[0]) != std::string_view::npos) return ignored;

  // An empty parameter, "ESC[m" included, is 0.
  int number = 0;
  for (const char c : parameters) {
    if (c == kSeparator) {
      attribute = apply(number, attribute);
      number = 0;
    } else if (c >= '0' && c <= '9') {
      // The number stops growing at four digits, so a long run of digits cannot overflow.
      if (number < 1000) number = number * 10 + (c - '0');  // stays out of every range
    } else {
      return ignored;  // ":" sub-parameters and the like
    }
  }
  // The last number has no separator after it and is applied here: in "ESC[1;33m" the ";" takes
  // 07h to 0Fh, and this step gives 0Eh.
  return Sequence{end + 1, apply(number, attribute)};
}

}  // namespace preview
