#include "doorkit/status_line.h"

#include <array>
#include <cstddef>

#include "doorkit/string_routines.h"
#include "platform/ascii.h"
#include "platform/console.h"

namespace doorkit {

namespace {

constexpr int kColumns = platform::Console::kColumns;
constexpr int kRows = platform::Console::kRows;
constexpr std::uint8_t kBlankAttribute = 0x07;
constexpr std::uint8_t kLastTopRow = 10;  // a status row up to here puts the window below it
constexpr std::size_t kNameShown = 21;    // characters of the alias and of the user name

// Columns of the main status line's fixed elements.
constexpr std::uint8_t kNameColumn = 2;
constexpr std::uint8_t kLabelsColumn = 61;
constexpr int kNodeEnd = 42;
constexpr std::uint8_t kMultitaskerColumn = 44;
constexpr std::uint8_t kLocalColumn = 49;
constexpr int kBaudEnd = 53;
constexpr std::uint8_t kEmulationColumn = 55;

constexpr std::string_view kLabels = "KP:      TL: ";
constexpr std::string_view kLocal = "Local";
constexpr std::string_view kNode = "Node";
constexpr std::string_view kNoVersion = "0.00";

// By Environment::multitasker and Caller::emulation; other values draw nothing.
constexpr std::array<std::string_view, 4> kMultitaskerTags = {"    ", "  DV", "OS/2", " Win"};
constexpr std::array<std::string_view, 3> kEmulationTags = {"Mono", "Ansi", "Avt0"};

// The column at which a text of `length` characters starts so that it ends at `endColumn`.
std::uint8_t endingAt(int endColumn, std::size_t length) {
  return static_cast<std::uint8_t>(endColumn + 1 - static_cast<int>(length));
}

void drawSecondLine(Kit& kit, std::uint8_t row) {
  const Session& s = kit.session;
  platform::ShortString<kColumns> text(" ");
  text.append(s.statusLine.productName);
  if (s.statusLine.productVersion != std::string_view(kNoVersion)) {
    text.append(" v");
    text.append(s.statusLine.productVersion);
  }
  if (!s.statusLine.productAuthor.empty()) {
    text.append("  by ");
    text.append(s.statusLine.productAuthor);
  }
  text.append("  ");
  text.append(s.statusLine.note);
  directTextWrite(kit, 1, row, padRight(text, kColumns), s.statusLine.colours[kColSecondLine]);
}

void drawMainLine(Kit& kit, std::uint8_t row) {
  const Session& s = kit.session;
  const auto& colour = s.statusLine.colours;
  directTextWrite(kit, 1, row, repeatText(" ", kColumns), colour[kColRowFill]);

  std::size_t aliasLength = 0;
  if (!platform::equalsIgnoringCase(s.caller.alias, s.caller.userName)) {
    platform::Str255 alias(s.caller.alias.view().substr(0, kNameShown));
    alias.append("  ");
    directTextWrite(kit, kNameColumn, row, alias, colour[kColAlias]);
    aliasLength = alias.size();
  }
  directTextWrite(kit, static_cast<std::uint8_t>(kNameColumn + aliasLength), row,
                  s.caller.userName.view().substr(0, kNameShown), colour[kColUserName]);

  directTextWrite(kit, kLabelsColumn, row, kLabels, colour[kColLabels]);

  if (s.statusLine.showNode) {
    platform::Str255 node(kNode);
    node.append(numberToText(s.caller.nodeNumber));
    directTextWrite(kit, endingAt(kNodeEnd, node.size()), row, node, colour[kColNode]);
  }
  if (s.environment.multitasker < kMultitaskerTags.size())
    directTextWrite(kit, kMultitaskerColumn, row, kMultitaskerTags[s.environment.multitasker],
                    colour[kColMultitasker]);
  if (s.caller.emulation < kEmulationTags.size())
    directTextWrite(kit, kEmulationColumn, row, kEmulationTags[s.caller.emulation], colour[kColEmulation]);

  if (s.driver.baudRate == 0) {
    directTextWrite(kit, kLocalColumn, row, kLocal, colour[kColLineFigure]);
  } else {
    const platform::Str255 baud = numberToText(s.driver.baudRate);
    directTextWrite(kit, endingAt(kBaudEnd, baud.size()), row, baud, colour[kColLineFigure]);
  }
}

// Narrows the window so that text scrolls beside the status line, never over it.
// `cursorRow` is window-relative and follows the scroll made room for the line.
void placeWindow(Kit& kit, int& cursorRow) {
  const Session& s = kit.session;
  platform::Console& console = kit.console;
  const int row = s.statusLine.row;
  if (row == 0) {
    console.setWindow(1, 1, kColumns, kRows);
  } else if (row <= kLastTopRow) {
    console.setWindow(1, row + 2, kColumns, kRows);
  } else if (row <= kRows) {
    const int lastRow = row - s.statusLine.gap - 1;
    if (lastRow < cursorRow) {
      for (int i = 0; i < s.statusLine.gap; ++i) console.write('\n');
      console.write("\r\n");
      cursorRow -= s.statusLine.gap + 1;
    }
    console.setWindow(1, 1, kColumns, lastRow);  // refused by the console below row 1
  }
  // Rows 26 and beyond lie off the screen: the window stays.
}

}  // namespace

void directTextWrite(Kit& kit, std::uint8_t column, std::uint8_t row, std::string_view text,
                     std::uint8_t attribute) {
  if (column == 0 || row == 0) return;
  // One screen memory in the model: the monochrome flag chooses no other segment here.
  // A cell that already holds the character and attribute is left alone: the watchdog
  // draws its figures on every pass, and an unchanged screen has nothing to paint.
  const auto memory = kit.console.screenMemory();
  int x = column;
  int y = row;
  for (const char ch : text) {
    if (y > kRows) return;  // the rest falls off the screen; the console drops such cells
    const std::size_t at = (static_cast<std::size_t>(y - 1) * kColumns + static_cast<std::size_t>(x - 1)) * 2;
    if (memory[at] != static_cast<std::uint8_t>(ch) || memory[at + 1] != attribute)
      kit.console.pokeCell(x, y, static_cast<std::uint8_t>(ch), attribute);
    if (++x > kColumns) {
      x = 1;
      ++y;
    }
  }
}

void blankRow(Kit& kit, std::uint8_t row) {
  directTextWrite(kit, 1, row, repeatText(" ", kColumns), kBlankAttribute);
}

void setStatusColours(Session& s, bool colour) {
  if (colour) {
    s.statusLine.colours = kColourStatusColours;
    s.statusLine.monochrome = false;
  } else {
    s.statusLine.colours.fill(kMonochromeStatusColour);
    s.statusLine.monochrome = true;
  }
}

void redrawStatusLine(Kit& kit) {
  Session& s = kit.session;
  platform::Console& console = kit.console;
  const int cursorColumn = console.whereX();
  int cursorRow = console.whereY();

  placeWindow(kit, cursorRow);
  console.gotoXY(cursorColumn, cursorRow);

  if (s.statusLine.drawnRow != s.statusLine.row) {
    if (s.statusLine.drawnRow != 0) blankRow(kit, s.statusLine.drawnRow);
    s.statusLine.drawnRow = s.statusLine.row;
  }
  if (s.statusLine.row != 0) {
    if (s.statusLine.row == kRows && s.statusLine.secondLine)
      drawSecondLine(kit, static_cast<std::uint8_t>(s.statusLine.row - 1));
    drawMainLine(kit, s.statusLine.row);
  }
  console.gotoXY(cursorColumn, cursorRow);
}

bool requireOpenSession(Kit& kit) {
  Session& s = kit.session;
  if (!s.open) {
    s.errorCode = kErrNoSession;
    return false;
  }
  if (s.statusLine.row != s.statusLine.drawnRow) redrawStatusLine(kit);
  s.errorCode = kErrNone;
  return true;
}

}  // namespace doorkit
