#include "bbsfile/ansi_dialect.h"

#include <array>
#include <cstddef>

#include "bbsfile/visible_text.h"

namespace bbsfile {
namespace {

// SGR parts by PC colour (0 black, 1 blue, ... 7 light grey, 8..15 bright). Bright
// foregrounds are bold with the dim colour, which every ANSI-BBS terminal shows bright;
// so each sequence starts with a reset, the only way plain ANSI turns bold off.
constexpr std::array<std::string_view, 16> kForegroundParts = {
    "30",   "34",   "32",   "36",   "31",   "35",   "33",   "37",
    "1;30", "1;34", "1;32", "1;36", "1;31", "1;35", "1;33", "1;37"};
constexpr std::array<std::string_view, 8> kBackgroundParts = {"40", "44", "42", "46", "41", "45", "43", "47"};
constexpr std::string_view kSgrStart = "\x1B[0;";  // the reset also clears blink and reverse
constexpr char kSgrEnd = 'm';

// What a pipe code sets: "|00".."|15" the foreground, "|16".."|23" the background.
constexpr int kFirstBackgroundCode = 16;
constexpr std::size_t kCodeLength = 3;

struct Colours {
  std::size_t foreground = 7;  // light grey
  std::size_t background = 0;  // black
};

void appendSgr(std::string& out, const Colours& colours) {
  out += kSgrStart;
  out += kForegroundParts[colours.foreground];
  out += ';';
  out += kBackgroundParts[colours.background];
  out += kSgrEnd;
}

}  // namespace

std::string pipeCodesToAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  Colours colours;
  bool pending = false;  // codes met since the last byte written
  std::size_t i = 0;
  while (i < text.size()) {
    if (i + 2 < text.size() && isColourCode(kAnsiBbsType, text[i], text[i + 1], text[i + 2])) {
      const int number = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
      if (number < kFirstBackgroundCode)
        colours.foreground = static_cast<std::size_t>(number);
      else
        colours.background = static_cast<std::size_t>(number - kFirstBackgroundCode);
      pending = true;
      i += kCodeLength;
      continue;
    }
    // Before every byte, CR and LF too: a terminal fills a scrolled-in row with the
    // background then in force.
    if (pending) appendSgr(out, colours);
    pending = false;
    out.push_back(text[i]);
    ++i;
  }
  if (pending) appendSgr(out, colours);
  return out;
}

}  // namespace bbsfile
