#pragma once
// A screen as ANSI text for a UTF-8 terminal: one SGR per change of attribute.
#include <string>

#include "preview/screen.h"

namespace preview {

// Which history rows to show.
struct RowSpan {
  int first = 0;
  int count = 0;
};
// The 25-row window a terminal would show after the file, or every row.
RowSpan shownRows(const Screen& screen, bool wholeFile);

// Rows `span` of `screen`, CP437 turned into UTF-8. Blank black cells at the end of a
// row and blank rows at the end are left out; colours are reset before each line end, so
// a scrolling terminal paints no background into new rows, and once more at the end.
std::string toAnsi(const Screen& screen, RowSpan span);

}  // namespace preview
