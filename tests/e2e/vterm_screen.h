#pragma once

// A terminal screen for end-to-end tests: libvterm fed with what a terminal would receive.
// Rows and columns are counted from 1, as everywhere in the door.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// A cell colour. pc is the PC text-mode colour 0..15 (1 blue, 4 red, 8 dark grey, ...) when the
// terminal colour is one of the 16 basic ones or their exact RGB values, else -1 and rgb holds it.
// The terminal's default colours count as light grey on black, flagged by isDefault.
struct CellColour {
  int pc = -1;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool isDefault = false;
};

class VtermScreen {
 public:
  enum class Input {
    kUtf8,   // a UTF-8 terminal such as the sysop's (ncurses renders CP437 as Unicode)
    kBytes,  // 8-bit bytes as sent to a BBS caller; 0xA0..0xFF land as U+00A0..U+00FF and
             // 0x80..0x9F act as C1 controls, so check such bytes in the raw stream instead
  };

  // Reads what is waiting, for at most the given time; set by whoever owns the descriptor.
  // Returns false once nothing more can arrive (the writer has gone).
  using Pump = std::function<bool(std::chrono::milliseconds)>;

  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  explicit VtermScreen(Input input = Input::kUtf8, int rows = kRows, int columns = kColumns);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  // Reads a descriptor (a pty master) whenever the screen is pumped; answers to terminal
  // queries are written back to it.
  void attach(int fd);
  void setPump(Pump pump) { pump_ = std::move(pump); }
  bool pump(std::chrono::milliseconds wait);

  std::string rowText(int row) const;  // UTF-8, trailing blanks trimmed
  char32_t charAt(int row, int column) const;  // a blank cell gives U+0020
  CellColour foreground(int row, int column) const;
  CellColour background(int row, int column) const;
  bool bold(int row, int column) const;
  bool blink(int row, int column) const;
  bool reverse(int row, int column) const;
  int cursorRow() const;
  int cursorColumn() const;
  int bells() const { return bells_; }

  // First row (1-based) holding the text, or 0.
  int findRow(std::string_view needle) const;
  bool contains(std::string_view needle) const { return findRow(needle) != 0; }
  // Column (1-based, in cells) where the text starts on the row, or 0.
  int findColumn(int row, std::string_view needle) const;
  // Rows as lines, trailing blanks trimmed; a row filled to the last column runs on into the
  // next, so a long line that wrapped reads whole.
  std::vector<std::string> lines() const;
  // Every row, numbered, for failure messages.
  std::string dump() const;

  // Keeps pumping until the text is on screen or the time is up; the failure shows the screen.
  ::testing::AssertionResult waitForText(std::string_view needle, std::chrono::milliseconds timeout);
  // Pumps until nothing has arrived for the quiet period (or the timeout passes).
  void settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

  // What the emulated terminal wants to send back (answers to queries), taken once.
  std::string takeReplies();
  // Bytes fed so far, for tests that look at the stream itself.
  std::uint64_t bytesFed() const { return bytesFed_; }

 private:
  static int onBell(void* user);
  bool readAttached(std::chrono::milliseconds wait);
  CellColour colourOf(const void* vtermColour, bool isForeground) const;

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int columns_;
  int attachedFd_ = -1;
  Pump pump_;
  int bells_ = 0;
  std::uint64_t bytesFed_ = 0;
  std::string replies_;
};

}  // namespace e2e
