/*
 * Runs bytes through a libvterm terminal and answers questions about the screen they leave: text,
 * colours, attributes and cursor. Bytes enter through feed(), either straight from a caller or
 * from an attached descriptor that pump() reads, and the terminal's own replies gather in replies_
 * until they are taken or written back. The waiting methods loop on pump(), while the queries only
 * look at the current screen. Rows and columns count from 1 in the public methods and from 0 in
 * libvterm, hence the shifts by one.
 */
#include "tests/e2e/vterm_screen.h"

#include <poll.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "doorfile/utf8.h"

namespace e2e {
namespace {

// libvterm's palette is in ANSI order (1 red, 4 blue); the PC order swaps red/blue and cyan/brown.
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// One string per cell of the row (a wide character's second half is an empty string).
std::vector<std::string> rowCells(VTermScreen* screen, int row, int columns) {
  // The row counts from 0 here. The result has one entry for each column even where a lookup
  // fails, so index + 1 is the screen column.
  std::vector<std::string> cells;
  cells.reserve(static_cast<std::size_t>(columns));
  for (int column = 0; column < columns; ++column) {
    VTermScreenCell cell{};
    std::string text;
    if (vterm_screen_get_cell(screen, VTermPos{row, column}, &cell) != 0) {
      if (cell.chars[0] == 0) {
        text = " ";
      } else if (cell.chars[0] != static_cast<std::uint32_t>(-1)) {
        // A cell can hold a base character followed by combining ones; they all go into the same
        // string.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
          doorfile::appendUtf8(text, static_cast<char32_t>(cell.chars[i]));
        }
      }
    }
    cells.push_back(std::move(text));
  }
  return cells;
}

}  // namespace

// libvterm is handed this object's address for both callbacks, so the object must stay where it is
// as long as vt_ lives.
VtermScreen::VtermScreen(Input input, int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, input == Input::kUtf8 ? 1 : 0);
  // Answers the terminal gives to queries, such as a cursor position report, arrive here while
  // feed() is running.
  vterm_output_set_callback(
      vt_,
      [](const char* bytes, std::size_t length, void* user) {
        static_cast<VtermScreen*>(user)->replies_.append(bytes, length);
      },
      this);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer, not a copy, and reads it after the constructor has
  // returned. Only the bell slot is filled.
  static const VTermScreenCallbacks kCallbacks = {
      nullptr, nullptr, nullptr, nullptr, &VtermScreen::onBell, nullptr, nullptr, nullptr};
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // A libvterm screen has to be reset before its first use; 1 asks for a hard reset.
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

// Returning 1 tells libvterm that the bell was handled.
int VtermScreen::onBell(void* user) {
  ++static_cast<VtermScreen*>(user)->bells_;
  return 1;
}

void VtermScreen::feed(std::string_view bytes) {
  if (bytes.empty()) return;
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
  // settle() compares this total to notice new output, even when the output leaves the screen
  // looking the same.
  bytesFed_ += bytes.size();
}

void VtermScreen::attach(int fd) {
  attachedFd_ = fd;
  // A pump that is already set stays in place. A second attach() only swaps the descriptor, which
  // the installed pump reads afresh on each call.
  if (!pump_) pump_ = [this](std::chrono::milliseconds wait) { return readAttached(wait); };
}

// False means that no more input can come, not that none came: a timeout or an interrupted call
// gives true, so waiting loops go on.
bool VtermScreen::readAttached(std::chrono::milliseconds wait) {
  if (attachedFd_ < 0) return false;
  pollfd p{attachedFd_, POLLIN, 0};
  int ready = poll(&p, 1, static_cast<int>(wait.count()));
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  std::array<char, 4096> buffer{};
  ssize_t got = read(attachedFd_, buffer.data(), buffer.size());
  if (got <= 0) {
    // A pty master reads EIO once every slave is closed.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    // Forgetting the descriptor makes later calls return false at once. It is not closed here.
    attachedFd_ = -1;
    return false;
  }
  feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  // Taken after feed(), which may have produced the replies, and removed so that each answer is
  // sent once.
  std::string answer = takeReplies();
  if (!answer.empty()) {
    // The door is reading its console; a short answer to a query fits the pty buffer.
    ssize_t written = write(attachedFd_, answer.data(), answer.size());
    (void)written;
  }
  return true;
}

bool VtermScreen::pump(std::chrono::milliseconds wait) { return pump_ && pump_(wait); }

std::string VtermScreen::takeReplies() {
  std::string out;
  out.swap(replies_);
  return out;
}

// Trailing spaces are dropped, so a blank row gives an empty string, as does a row off the screen.
std::string VtermScreen::rowText(int row) const {
  if (row < 1 || row > rows_) return {};
  std::string text;
  for (const std::string& cell : rowCells(screen_, row - 1, columns_)) text += cell;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A cell never written to and a position for which libvterm has no cell both read as a space. Of a
// cell with combining characters, only the first code point is returned.
char32_t VtermScreen::charAt(int row, int column) const {
  VTermScreenCell cell{};
  if (vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell) == 0) return U' ';
  if (cell.chars[0] == 0) return U' ';
  return static_cast<char32_t>(cell.chars[0]);
}

// The kind of colour is tested before the conversion to RGB, because the conversion overwrites the
// local copy and the palette index with it.
CellColour VtermScreen::colourOf(const void* vtermColour, bool isForeground) const {
  VTermColor colour = *static_cast<const VTermColor*>(vtermColour);
  CellColour out;
  if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    out.isDefault = true;
    out.pc = isForeground ? 7 : 0;
  } else if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    int index = colour.indexed.idx;
    // Swap within the group of eight, then put the bright half back: index 9 gives kAnsiToPc[1] =
    // 4, plus 8, so 12.
    out.pc = kAnsiToPc[static_cast<std::size_t>(index % 8)] + (index >= 8 ? 8 : 0);
  }
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  out.red = colour.rgb.red;
  out.green = colour.rgb.green;
  out.blue = colour.rgb.blue;
  // Still negative when neither branch above applied, which includes palette indices from 16 up.
  // If no basic colour matches, it stays negative and only the RGB values describe the colour.
  if (out.pc < 0) {
    // A direct colour that equals one of the 16 basic ones counts as that one.
    VTermState* state = vterm_obtain_state(vt_);
    for (int index = 0; index < 16; ++index) {
      VTermColor entry{};
      vterm_state_get_palette_color(state, index, &entry);
      vterm_state_convert_color_to_rgb(state, &entry);
      if (entry.rgb.red == out.red && entry.rgb.green == out.green && entry.rgb.blue == out.blue) {
        out.pc = kAnsiToPc[static_cast<std::size_t>(index % 8)] + (index >= 8 ? 8 : 0);
        break;
      }
    }
  }
  return out;
}

CellColour VtermScreen::foreground(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return colourOf(&cell.fg, true);
}

CellColour VtermScreen::background(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return colourOf(&cell.bg, false);
}

// The attribute alone: colourOf() does not look at it, so bold text in palette colour 1 still has
// pc 4, not 12.
bool VtermScreen::bold(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.bold != 0;
}

bool VtermScreen::blink(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.blink != 0;
}

// foreground() and background() do not swap their colours for this flag; a test of what the eye
// sees has to combine them.
bool VtermScreen::reverse(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.reverse != 0;
}

int VtermScreen::cursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return position.row + 1;
}

int VtermScreen::cursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return position.col + 1;
}

// Each row is searched by itself, so text that wraps onto the next row is not found. 0 means no
// match, as rows start at 1.
int VtermScreen::findRow(std::string_view needle) const {
  for (int row = 1; row <= rows_; ++row) {
    if (rowText(row).find(needle) != std::string::npos) return row;
  }
  return 0;
}

// Matches cell by cell because a byte offset is not a column: "é" is two bytes in UTF-8 but one
// cell.
int VtermScreen::findColumn(int row, std::string_view needle) const {
  if (row < 1 || row > rows_) return 0;
  std::vector<std::string> cells = rowCells(screen_, row - 1, columns_);
  for (std::size_t start = 0; start < cells.size(); ++start) {
    // A match must not start on the second half of a wide character. With one in columns 1 and 2
    // and "x" in column 3, starting at the empty cell would report column 2.
    if (cells[start].empty()) continue;
    std::string text;
    for (std::size_t i = start; i < cells.size() && text.size() < needle.size(); ++i) text += cells[i];
    if (text.compare(0, needle.size(), needle) == 0) return static_cast<int>(start) + 1;
  }
  return 0;
}

// Joins rows that run on: on 80 columns, a text of 85 letters fills one row, and the 5 letters of
// the next are added to it. A row runs on when its last column is not blank.
std::vector<std::string> VtermScreen::lines() const {
  std::vector<std::string> out;
  bool runsOn = false;
  for (int row = 1; row <= rows_; ++row) {
    std::string text = rowText(row);
    if (runsOn) {
      out.back() += text;
    } else {
      out.push_back(text);
    }
    runsOn = charAt(row, columns_) != U' ';
  }
  return out;
}

std::string VtermScreen::dump() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    std::string number = std::to_string(row);
    // Pads the row number to three places, so it may have at most three digits.
    out += std::string(3 - number.size(), ' ') + number + "|" + rowText(row) + "\n";
  }
  return out;
}

::testing::AssertionResult VtermScreen::waitForText(std::string_view needle,
                                                    std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!contains(needle)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Waits in slices of at most 50 ms so that the text is looked for again soon after it arrives.
    // A pump that returns false ends the wait before the timeout.
    if (left.count() <= 0 || !pump(std::min(left, std::chrono::milliseconds(50)))) {
      // One more look: the last read may have brought the text.
      if (contains(needle)) break;
      return ::testing::AssertionFailure() << "\"" << needle << "\" did not appear within " << timeout.count()
                                           << " ms; the screen:\n" << dump();
    }
  }
  return ::testing::AssertionSuccess();
}

// Returns once no bytes have come for the quiet time, or silently at the timeout. The deadline is
// checked between pumps, so the last one may run past it by about the quiet time.
void VtermScreen::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  if (!pump_) return;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto quietSince = std::chrono::steady_clock::now();
  std::uint64_t seen = bytesFed_;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!pump(quiet)) return;
    auto now = std::chrono::steady_clock::now();
    if (bytesFed_ != seen) {
      seen = bytesFed_;
      // New bytes start the quiet time over.
      quietSince = now;
    } else if (now - quietSince >= quiet) {
      return;
    }
  }
}

}  // namespace e2e
