#pragma once
// An 80-column PC text screen that a display file is typed onto, row after row.
// Rows are kept as they scroll off, so the whole file can be shown too.
#include <array>
#include <cstdint>
#include <vector>

namespace preview {

// A PC text attribute: foreground in bits 0..3, background in bits 4..6, blink in bit 7.
inline constexpr std::uint8_t kLightGreyOnBlack = 0x07;
inline constexpr std::uint8_t kForegroundMask = 0x0F;
inline constexpr std::uint8_t kBackgroundMask = 0x70;
inline constexpr std::uint8_t kBlinkBit = 0x80;
inline constexpr int kBackgroundShift = 4;

inline int foregroundOf(std::uint8_t attribute) { return attribute & kForegroundMask; }
inline int backgroundOf(std::uint8_t attribute) { return (attribute & kBackgroundMask) >> kBackgroundShift; }
inline bool blinkOf(std::uint8_t attribute) { return (attribute & kBlinkBit) != 0; }

struct Cell {
  std::uint8_t character = ' ';  // CP437
  std::uint8_t attribute = kLightGreyOnBlack;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;  // the window a caller sees
  using Row = std::array<Cell, kColumns>;

  Screen() : rows_(1) {}

  // Puts the byte at the cursor in the current attribute. Past column 80 the cursor
  // goes on at the start of the next row at once.
  void write(std::uint8_t character);
  void carriageReturn() { column_ = 0; }
  void lineFeed();  // the next row, same column
  void tab();       // the next multiple-of-8 stop, not past column 80
  void setAttribute(std::uint8_t attribute) { attribute_ = attribute; }
  std::uint8_t attribute() const { return attribute_; }

  // Rows counted from 0 over the whole history, down to the cursor's row.
  int rowCount() const { return static_cast<int>(rows_.size()); }
  const Row& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
  // The first history row of the 25-row window a terminal would show now.
  int windowTop() const { return rowCount() > kRows ? rowCount() - kRows : 0; }
  int cursorRow() const { return rowCount() - 1; }
  int cursorColumn() const { return column_; }

 private:
  std::vector<Row> rows_;
  int column_ = 0;  // 0-based
  std::uint8_t attribute_ = kLightGreyOnBlack;
};

}  // namespace preview
