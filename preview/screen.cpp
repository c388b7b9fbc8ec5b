/*
 * Moves the cursor and grows the row history; a line feed, typed or caused by a wrap, appends a
 * row, so the cursor stays on the last one.
 */
#include "preview/screen.h"

namespace preview {

namespace {
constexpr int kTabStop = 8;  // columns between tab stops
}  // namespace

void Screen::write(std::uint8_t character) {
  rows_.back()[static_cast<std::size_t>(column_)] = Cell{character, attribute_};
  if (++column_ == kColumns) {
    column_ = 0;
    lineFeed();
  }
}

void Screen::lineFeed() { rows_.emplace_back(); }

void Screen::tab() {
  // From column 9 this gives (9 / 8 + 1) * 8 = 16; from 72 on it gives 80, so the cursor stops at
  // 79.
  const int next = (column_ / kTabStop + 1) * kTabStop;
  column_ = next < kColumns ? next : kColumns - 1;
}

}  // namespace preview
