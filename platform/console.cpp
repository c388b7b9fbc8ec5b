/*
 * Models the text screen as cells in memory, with a ring of waiting keys beside it. Output passes
 * through write(char), which turns control bytes into cursor moves or scrolls and draws the rest
 * with pokeCell(). Changes set dirty_; present() hands the screen to the host, clears the flag and
 * stamps the time from which pollHost() measures its paint interval. The cursor is held in screen
 * coordinates, so gotoXY() converts from window-relative ones.
 */
#include "platform/console.h"

#include "platform/clock.h"

namespace platform {

namespace {
constexpr std::uint8_t kBlank = ' ';
// Must match the size of keys_. One slot stays unused to tell a full ring from an empty one, so 63
// keys fit.
constexpr std::size_t kKeyRing = 64;

// Both coordinates must already be on the screen; nothing is checked here. Cell (80, 25) gives (24
// * 80 + 79) * 2 = 3998, the last character byte.
std::size_t cellOffset(int x, int y) {
  return (static_cast<std::size_t>(y - 1) * Console::kColumns + static_cast<std::size_t>(x - 1)) * 2;
}
bool onScreen(int x, int y) {
  return x >= 1 && x <= Console::kColumns && y >= 1 && y <= Console::kRows;
}
}  // namespace

Console::Console(Clock& clock) : clock_(clock) {
  ++screenStores_;  // a new screen where an old one may have been
  for (std::size_t i = 0; i < memory_.size(); i += 2) {
    memory_[i] = kBlank;
    memory_[i + 1] = 0x07;
  }
}

void Console::setHost(ConsoleHost* host) {
  host_ = host;
  dirty_ = true;
}

void Console::clearScreen() {
  for (int y = window_.y1; y <= window_.y2; ++y)
    for (int x = window_.x1; x <= window_.x2; ++x) pokeCell(x, y, kBlank, attribute_);
  cursorX_ = window_.x1;
  cursorY_ = window_.y1;
  dirty_ = true;
}

void Console::setWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > kRows || x1 > x2 || y1 > y2) return;
  window_ = {x1, y1, x2, y2};
  cursorX_ = x1;
  cursorY_ = y1;
  dirty_ = true;
}

void Console::gotoXY(int x, int y) {
  // Compared as widths so that a huge x or y cannot overflow into the window.
  if (x < 1 || y < 1 || x > window_.x2 - window_.x1 + 1 || y > window_.y2 - window_.y1 + 1) return;
  cursorX_ = window_.x1 + x - 1;
  cursorY_ = window_.y1 + y - 1;
  dirty_ = true;
}

void Console::textColor(int colour) {
  // Mask 0x70 keeps the background bits and drops bit 7, the blink bit.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (colour & 0x0F));
}

void Console::textBackground(int colour) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((colour & 0x07) << 4));
}

void Console::write(std::string_view bytes) {
  for (char c : bytes) write(c);
}

void Console::write(char byte) {
  record(byte);
  dirty_ = true;
  switch (static_cast<std::uint8_t>(byte)) {
    case 0x07:
      if (host_ != nullptr) host_->beep();
      return;
    case 0x08:
      if (cursorX_ > window_.x1) --cursorX_;
      return;
    case 0x0D:
      cursorX_ = window_.x1;
      return;
    case 0x0A:
      lineFeed();
      return;
    default:
      pokeCell(cursorX_, cursorY_, static_cast<std::uint8_t>(byte), attribute_);
      // The wrap comes as soon as the last column is drawn, so the cursor never rests past the
      // right edge.
      if (cursorX_ < window_.x2) {
        ++cursorX_;
      } else {
        cursorX_ = window_.x1;
        lineFeed();
      }
  }
}

void Console::lineFeed() {
  if (cursorY_ < window_.y2)
    ++cursorY_;
  else
    scrollUp();
}

void Console::scrollUp() {
  // The rows are copied straight into memory_, past pokeCell(), so the count is raised here.
  // Copying from the top down reads each row before it is overwritten.
  ++screenStores_;
  for (int y = window_.y1; y < window_.y2; ++y)
    for (int x = window_.x1; x <= window_.x2; ++x) {
      const std::size_t to = cellOffset(x, y);
      const std::size_t from = cellOffset(x, y + 1);
      memory_[to] = memory_[from];
      memory_[to + 1] = memory_[from + 1];
    }
  for (int x = window_.x1; x <= window_.x2; ++x) pokeCell(x, window_.y2, kBlank, attribute_);
}

void Console::pokeCell(int x, int y, std::uint8_t ch, std::uint8_t attribute) {
  if (!onScreen(x, y)) return;
  const std::size_t at = cellOffset(x, y);
  memory_[at] = ch;
  memory_[at + 1] = attribute;
  ++screenStores_;
  dirty_ = true;
}

std::uint8_t Console::charAt(int x, int y) const {
  return onScreen(x, y) ? memory_[cellOffset(x, y)] : 0;
}

std::uint8_t Console::attributeAt(int x, int y) const {
  return onScreen(x, y) ? memory_[cellOffset(x, y) + 1] : 0;
}

// Reached only through keyPressed() with a host set, so host_ is not checked. Keys are polled even
// when the paint is put off.
bool Console::pollHost() {
  // A full repaint per key would cap a key stream at a few thousand keys a second.
  if (clock_.milliseconds() - lastPaintMs_ >= kBusyPaintMs) present();
  host_->pollKeys(*this);
  return keyHead_ != keyTail_;
}

std::uint8_t Console::readKey() {
  while (keyHead_ == keyTail_) {
    if (host_ == nullptr) return 0;
    // Runs on every pass, but returns at once while the screen is clean, so an idle wait does not
    // repaint.
    present();
    host_->pollKeys(*this);
    if (keyHead_ == keyTail_) clock_.sleepMilliseconds(10);
  }
  const std::uint8_t key = keys_[keyHead_];
  keyHead_ = static_cast<std::uint8_t>((keyHead_ + 1) % kKeyRing);
  return key;
}

void Console::pushKey(std::uint8_t key) {
  const auto next = static_cast<std::uint8_t>((keyTail_ + 1) % kKeyRing);
  if (next == keyHead_) return;  // full: the new key is dropped, those waiting stay
  keys_[keyTail_] = key;
  keyTail_ = next;
}

void Console::pushExtendedKey(std::uint8_t scanCode) {
  // Both bytes or neither: a lone 0 would make the next key read as a scan code.
  const std::size_t used = (keyTail_ + kKeyRing - keyHead_) % kKeyRing;
  // With 61 keys waiting the pair still fits; with 62 it would need a 64th place and is refused.
  if (used + 2 > kKeyRing - 1) return;
  pushKey(0);
  pushKey(scanCode);
}

void Console::delay(int milliseconds) {
  present();
  clock_.sleepMilliseconds(milliseconds);
}

void Console::present() {
  if (host_ == nullptr || !dirty_) return;
  host_->present(*this);
  dirty_ = false;
  // Stamped after the host has painted, so a slow paint does not use up the interval.
  lastPaintMs_ = clock_.milliseconds();
}

void Console::record(char byte) {
  // A full transcript keeps its start and drops what comes later.
  if (!transcriptOn_ || transcriptLength_ >= transcript_.size()) return;
  const auto b = static_cast<std::uint8_t>(byte);
  if (b == 0x0D || b == 0x07 || b == 0x08) return;  // CR LF collapses to LF for stderr
  transcript_[transcriptLength_++] = byte;
}

}  // namespace platform
