/*
 * Turns a span of screen rows into UTF-8 text with SGR colour sequences. shownRows picks the span
 * and toAnsi draws it, using usedColumns both to drop empty rows at the end and to find where a
 * row stops. An SGR goes out only when a cell's attribute differs from the one in force, which is
 * forgotten at the end of a row.
 */
#include "preview/ansi_output.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "doorfile/utf8.h"

namespace preview {

namespace {

// SGR parts by PC colour (0 black, 1 blue, ... 7 light grey, 8..15 bright). Bright
// foregrounds use 90..97, so no terminal draws them bold instead.
constexpr std::array<std::string_view, 16> kForeground = {
    "30", "34", "32", "36", "31", "35", "33", "37", "90", "94", "92", "96", "91", "95", "93", "97"};
// PC colours and SGR numbers have red and blue swapped: PC 1 (blue) is 44 and PC 4 (red) is 41.
constexpr std::array<std::string_view, 8> kBackground = {"40", "44", "42", "46", "41", "45", "43", "47"};
constexpr std::string_view kSgrStart = "\x1B[0;";  // each change starts from a reset
constexpr std::string_view kBlink = "5;";
constexpr std::string_view kReset = "\x1B[0m";
constexpr std::string_view kLineEnd = "\r\n";

// Attribute C1h, blinking blue on red, gives ESC[0;5;34;41m. The leading 0 is what switches off an
// earlier blink.
void appendSgr(std::string& out, std::uint8_t attribute) {
  out += kSgrStart;
  if (blinkOf(attribute)) out += kBlink;
  out += kForeground[static_cast<std::size_t>(foregroundOf(attribute))];
  out += ';';
  out += kBackground[static_cast<std::size_t>(backgroundOf(attribute))];
  out += 'm';
}

// A cell that looks like an untouched one: a blank glyph on black.
bool looksEmpty(const Cell& cell) {
  const bool blankGlyph = cell.character == ' ' || cell.character == 0x00 || cell.character == 0xFF;
  return blankGlyph && backgroundOf(cell.attribute) == 0;
}

// Searches from the right. A last visible cell at index 4 gives 5, and a row with none gives 0.
int usedColumns(const Screen::Row& row) {
  const auto last = std::find_if(row.rbegin(), row.rend(), [](const Cell& c) { return !looksEmpty(c); });
  return static_cast<int>(row.rend() - last);
}

}  // namespace

RowSpan shownRows(const Screen& screen, bool wholeFile) {
  if (wholeFile) return {0, screen.rowCount()};
  const int top = screen.windowTop();
  return {top, screen.rowCount() - top};
}

std::string toAnsi(const Screen& screen, RowSpan span) {
  // Only rows at the end are dropped. An empty row between others stays as a bare line end.
  int count = span.count;
  while (count > 0 && usedColumns(screen.row(span.first + count - 1)) == 0) --count;

  std::string out;
  for (int r = 0; r < count; ++r) {
    const Screen::Row& row = screen.row(span.first + r);
    std::optional<std::uint8_t> current;  // unknown after a reset
    const int columns = usedColumns(row);
    for (int c = 0; c < columns; ++c) {
      const Cell& cell = row[static_cast<std::size_t>(c)];
      if (current != cell.attribute) {
        appendSgr(out, cell.attribute);
        current = cell.attribute;
      }
      doorfile::appendUtf8(out, platform::cp437ToUnicode(cell.character));
    }
    // The last row gets its reset and line end after the loop, which also serves a span with
    // nothing to draw.
    if (r + 1 < count) {
      // A row that drew no cell set no colour, so it needs no reset.
      if (current) out += kReset;
      out += kLineEnd;
    }
  }
  out += kReset;
  out += kLineEnd;
  return out;
}

}  // namespace preview
