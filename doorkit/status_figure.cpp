/*
 * Puts a figure's ready-made cells into screen memory, and turns seconds into the text of one.
 * showFigure compares first and stores only on a difference. It then notes the console, the row
 * and the store count, which figureShown reads to skip the next comparison.
 */
#include "doorkit/status_figure.h"

#include <cstring>

#include "doorkit/status_line.h"
#include "doorkit/string_routines.h"

namespace doorkit {
namespace {

// A figure's few cells compared eight bytes at a time, inline: no library call.
bool sameCells(const std::uint8_t* screen, const std::uint8_t* cells, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= bytes; i += sizeof(std::uint64_t)) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, screen + i, sizeof a);
    std::memcpy(&b, cells + i, sizeof b);
    if (a != b) return false;
  }
  for (; i < bytes; ++i)
    if (screen[i] != cells[i]) return false;
  return true;
}

}  // namespace

void showFigure(Kit& kit, std::uint8_t column, std::uint8_t row, FigureCells& figure) {
  constexpr int kColumns = platform::Console::kColumns;
  // A figure running past the edge, such as 6 cells from column 78, is not compared but left to
  // directTextWrite, which wraps or drops cells. Row and column must be at least 1.
  const bool fits = row <= platform::Console::kRows && column + static_cast<int>(figure.length) - 1 <= kColumns;
  const std::size_t at = (static_cast<std::size_t>(row - 1) * kColumns + column - 1) * 2;
  if (!fits || !sameCells(kit.console.screenMemory().data() + at, figure.cells.data(), 2 * figure.length))
    directTextWrite(kit, column, row, figure.view(), figure.attribute);  // stores the cells that differ
  figure.shownOn = &kit.console;
  figure.shownRow = row;
  // Read after the write, so that the figure's own stores count as seen.
  figure.shownAt = platform::Console::screenStores();
}

// For example, 125 seconds gives "2:05".
platform::Str255 minutesText(std::int64_t seconds) {
  platform::Str255 text = numberToText(static_cast<std::int32_t>(seconds / 60));
  text += ":";
  text += twoDigitText(static_cast<std::int32_t>(seconds % 60));
  return text;
}

}  // namespace doorkit
