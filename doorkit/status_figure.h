#pragma once
// A watchdog figure on the status line (the idle time, the time left) as screen memory
// holds it: formed only when its value or colour changes, stored only where the
// screen no longer holds it.
#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "doorkit/kit.h"
#include "platform/console.h"
#include "platform/short_string.h"

namespace doorkit {

// A figure as screen memory holds it: its cells (character, attribute, ...) for a value
// in a colour, and where they were last seen on a screen. The figures change once a
// second at most and a pass runs for every key, so the text is formed again only when
// the value changes, and the screen is looked at again only once something has been
// stored on one (Console::screenStores()); the cells are stored only where it no longer
// holds them (a redraw or other text went over them). The cells depend on the value and
// the colour alone, so one record per figure serves any kit.
struct FigureCells {
  std::int64_t value = INT64_MIN;
  std::uint8_t attribute = 0;
  std::array<char, 16> text{};  // "-35791394:08", the longest, has 12
  std::size_t length = 0;
  std::array<std::uint8_t, 32> cells{};
  const platform::Console* shownOn = nullptr;
  std::uint8_t shownRow = 0;
  std::uint64_t shownAt = 0;  // Console::screenStores() when last seen there

  bool holds(std::int64_t v, std::uint8_t a) const { return v == value && a == attribute; }

  template <typename Form>
  void form(std::int64_t newValue, std::uint8_t newAttribute, Form formText) {
    if (newValue != value) {
      const platform::Str255 formed = formText();
      length = std::min(formed.size(), text.size());
      std::copy_n(formed.view().data(), length, text.data());
      value = newValue;
    }
    attribute = newAttribute;
    for (std::size_t i = 0; i < length; ++i) {
      cells[2 * i] = static_cast<std::uint8_t>(text[i]);
      cells[2 * i + 1] = attribute;
    }
    shownOn = nullptr;
  }
  std::string_view view() const { return {text.data(), length}; }
};

// Stores the figure's cells at (column, row) where the screen does not hold them, and
// notes that it was seen there.
void showFigure(Kit& kit, std::uint8_t column, std::uint8_t row, FigureCells& figure);

// Nothing stored on any screen since the figure was last seen on this one: it is there.
inline bool figureShown(const Kit& kit, const FigureCells& figure, std::uint8_t row) {
  return figure.shownOn == &kit.console && figure.shownRow == row && figure.shownAt == platform::Console::screenStores();
}

inline void drawFigure(Kit& kit, std::uint8_t column, FigureCells& figure) {
  const std::uint8_t row = kit.session.statusLine.row;
  if (row == 0 || figureShown(kit, figure, row)) return;
  showFigure(kit, column, row, figure);
}

// Minutes without leading zeros, ":", two-digit seconds; `seconds` is not negative.
platform::Str255 minutesText(std::int64_t seconds);

}  // namespace doorkit
