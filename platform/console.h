#pragma once
// The local 80 x 25 text console as an in-memory model: screen memory of
// character/attribute cells, a window, a cursor and the current attribute.
// It never touches a descriptor; a ConsoleHost paints it and feeds it keys.
#include <array>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

class Clock;
class Console;

// Where the model is shown and where local keys come from (ncurses in the
// program, fakes in tests). All calls come from the console itself.
class ConsoleHost {
 public:
  virtual ~ConsoleHost() = default;
  virtual void present(const Console& console) = 0;  // paint what changed
  virtual void pollKeys(Console& console) = 0;       // non-blocking; pushKey() what arrived
  virtual void beep() = 0;
  virtual int inputDescriptor() const = 0;           // for poll(), -1 for none
};

struct Window {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;  // screen columns and rows, inclusive
};

class Console {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr std::size_t kScreenBytes = kColumns * kRows * 2;  // 4,000

  explicit Console(Clock& clock);

  void setHost(ConsoleHost* host);
  ConsoleHost* host() const { return host_; }

  // Blanks the window in the current attribute; cursor to its top left.
  void clearScreen();
  // Screen coordinates; an impossible rectangle is ignored. Cursor to its top left.
  void setWindow(int x1, int y1, int x2, int y2);
  Window window() const { return window_; }
  // Window-relative; ignored outside the window.
  void gotoXY(int x, int y);
  int whereX() const { return cursorX_ - window_.x1 + 1; }
  int whereY() const { return cursorY_ - window_.y1 + 1; }

  void textColor(int colour);       // foreground 0..15, blink cleared
  void textBackground(int colour);  // background 0..7
  std::uint8_t attribute() const { return attribute_; }
  void setAttribute(std::uint8_t attribute) { attribute_ = attribute; }

  // Text output with BEL, BS, CR and LF handled; every other byte is drawn.
  void write(std::string_view bytes);
  void write(char byte);

  // Screen memory: cell (x, y) at byte ((y-1)*80 + (x-1))*2, character then attribute.
  std::span<const std::uint8_t, kScreenBytes> screenMemory() const { return memory_; }
  // Stores one cell; cells outside the 80 x 25 screen are dropped.
  void pokeCell(int x, int y, std::uint8_t ch, std::uint8_t attribute);
  // Stores into the screen memory of any console so far. While it stands, no screen
  // has changed, so what was drawn at that count is still there.
  static std::uint64_t screenStores() { return screenStores_; }
  std::uint8_t charAt(int x, int y) const;
  std::uint8_t attributeAt(int x, int y) const;

  // Local keyboard, BIOS style: an extended key reads as 0, then its scan code.
  // keyPressed() runs on every `watchdogPass`, so while keys stream in it paints at most
  // once per kBusyPaintMs; every wait (readKey, delay, present) still paints first.
  static constexpr std::int64_t kBusyPaintMs = 20;
  bool keyPressed() { return host_ == nullptr ? keyHead_ != keyTail_ : pollHost(); }
  std::uint8_t readKey();  // waits for a key; 0 at once when no host can give one
  void pushKey(std::uint8_t key);
  void pushExtendedKey(std::uint8_t scanCode);

  void delay(int milliseconds);
  // Paints pending changes through the host, if any.
  void present();
  bool dirty() const { return dirty_; }
  void markClean() { dirty_ = false; }
  int cursorScreenX() const { return cursorX_; }
  int cursorScreenY() const { return cursorY_; }

  // Plain-text copy of what was written, for stderr when the screen was never shown.
  void setTranscript(bool on) { transcriptOn_ = on; }
  std::string_view transcript() const { return {transcript_.data(), transcriptLength_}; }

 private:
  bool pollHost();  // keyPressed() with a host
  void lineFeed();
  void scrollUp();
  void record(char byte);

  Clock& clock_;
  ConsoleHost* host_ = nullptr;
  std::array<std::uint8_t, kScreenBytes> memory_{};
  static inline std::uint64_t screenStores_ = 0;
  Window window_{};
  int cursorX_ = 1;
  int cursorY_ = 1;
  std::uint8_t attribute_ = 0x07;
  bool dirty_ = true;
  std::int64_t lastPaintMs_ = INT64_MIN / 2;  // clock milliseconds of the last paint

  std::array<std::uint8_t, 64> keys_{};  // ring; equal head and tail means empty
  std::uint8_t keyHead_ = 0;
  std::uint8_t keyTail_ = 0;

  bool transcriptOn_ = true;
  std::array<char, 8192> transcript_{};
  std::size_t transcriptLength_ = 0;
};

}  // namespace platform
