/*
 * Sends text, colours and cursor moves to the caller and keeps the local console in step. The
 * public calls other than moveLocalCursor first pass requireOpenSession, directly or through
 * another call. Text then runs through putText, which decides for every character whether it goes
 * to the console, the fossil port or both; control sequences take the caller-only way while the
 * console is driven by its own methods. setAttribute remembers the last colour in the session's
 * terminal state, and setForeground and setBackground complete their half from it.
 */
#include "doorkit/terminal.h"

#include <algorithm>

#include "doorkit/ansi_codes.h"
#include "doorkit/avatar_codes.h"
#include "doorkit/cursor_direction.h"
#include "doorkit/status_line.h"
#include "doorkit/string_routines.h"
#include "platform/console.h"
#include "platform/fossil.h"

namespace doorkit {

namespace {

constexpr char kBell = 0x07;
constexpr char kBackspace = 0x08;
constexpr char kFormFeed = 0x0C;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::uint8_t kBlinkBit = 128;
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Anything that is neither ANSI nor Avatar is driven as plain text.
bool plain(const Kit& kit) {
  return kit.session.caller.emulation != kAnsi && kit.session.caller.emulation != kAvatar;
}

// Both the option and a remote session are needed; a local session transmits nothing even with the
// option on.
bool sendsToCaller(const Kit& kit) { return kit.session.options.remoteOutput && kit.remote(); }

// Where text goes: to both sides as the echo setting says, or to the caller only.
enum class Mirror : bool { kCallerOnly = false, kAsSet = true };

// The character loop of writeText(), after requireOpenSession().
void putText(Kit& kit, std::string_view text, Mirror mirror = Mirror::kAsSet) {
  const Session& s = kit.session;
  const bool local = mirror == Mirror::kAsSet && s.options.localEcho;
  for (const char ch : text) {
    // A bell needs the localBell option on top of local echo; the caller's copy does not depend on
    // either.
    if (local && (ch != kBell || s.options.localBell)) kit.console.write(ch);
    if (sendsToCaller(kit)) kit.fossil.transmit(kit.portIndex(), static_cast<std::uint8_t>(ch));
  }
}

void putLineEnds(Kit& kit, std::int16_t count, Mirror mirror) {
  const bool local = mirror == Mirror::kAsSet && kit.session.options.localEcho;
  for (std::int16_t i = 0; i < count; ++i) {
    if (local) kit.console.write(kLineEnd);
    if (sendsToCaller(kit)) {
      for (const char ch : kLineEnd) kit.fossil.transmit(kit.portIndex(), static_cast<std::uint8_t>(ch));
    }
  }
}

// Control sequences go this way, so they never show on the local screen.
void putToCallerOnly(Kit& kit, std::string_view text) { putText(kit, text, Mirror::kCallerOnly); }

void putLines(Kit& kit, std::string_view text, std::int16_t count, Mirror mirror) {
  // The line ends are held back too while no session is open: nothing at all
  // reaches either side before the session opens.
  if (!requireOpenSession(kit)) return;
  putText(kit, text, mirror);
  putLineEnds(kit, count, mirror);
}

}  // namespace

void writeText(Kit& kit, std::string_view text) {
  if (!requireOpenSession(kit)) return;
  putText(kit, text);
}

void writeLines(Kit& kit, std::string_view text, std::int16_t count) {
  putLines(kit, text, count, Mirror::kAsSet);
}

void writeToCallerOnly(Kit& kit, std::string_view text, std::int16_t count) {
  putLines(kit, text, count, Mirror::kCallerOnly);
}

// Steps back, overwrites with blanks and steps back again, so for 3 nine characters go out and the
// cursor ends where the erased text began. Zero or less builds an empty text.
void eraseCharacters(Kit& kit, std::int16_t count) {
  // Cut at 255 as one short string: a count above 85 loses trailing backspaces.
  platform::Str255 erase = repeatText(std::string_view(&kBackspace, 1), count);
  erase.append(repeatText(" ", count));
  erase.append(repeatText(std::string_view(&kBackspace, 1), count));
  writeText(kit, erase);
}

void clearScreen(Kit& kit) {
  if (!requireOpenSession(kit)) return;
  // Cleared directly rather than by echoed text, so it happens even with localEcho off.
  kit.console.clearScreen();
  if (kit.session.caller.emulation == kAnsi) {
    putToCallerOnly(kit, ansi::kClearScreen);
  } else {
    putToCallerOnly(kit, std::string_view(&kFormFeed, 1));
  }
}

void positionCursor(Kit& kit, std::uint8_t column, std::uint8_t row) {
  if (!requireOpenSession(kit)) return;
  if (plain(kit)) {
    kit.session.errorCode = kErrNeedsAnsi;
    return;
  }
  platform::Str255 code;
  if (kit.session.caller.emulation == kAnsi) {
    code = ansi::kIntroducer;
    // Row goes before column, the reverse of the parameters: column 10, row 5 gives ESC [5;10H.
    code.append(numberToText(row));
    code.push_back(ansi::kPositionSeparator);
    code.append(numberToText(column));
    code.push_back(ansi::kPositionEnd);
  } else {
    code.push_back(avatar::kLead);
    code.push_back(avatar::kGoTo);
    code.push_back(static_cast<char>(row));
    code.push_back(static_cast<char>(column));
  }
  putToCallerOnly(kit, code);
  kit.console.gotoXY(column, row);
}

void setAttribute(Kit& kit, std::uint8_t attribute) {
  if (!requireOpenSession(kit)) return;
  Session& s = kit.session;
  if (plain(kit)) {
    // The lock decides about the local colour alone. Nothing is sent or remembered, so a later
    // setForeground still builds on the old background.
    if (!s.options.plainColourLock) kit.console.setAttribute(attribute);
    s.errorCode = kErrNeedsAnsi;
    return;
  }

  platform::ShortString<14> code;  // the longest: ESC [ 0; 1;33; 40 ;5 m
  // Read before the next line overwrites it: a colour that ends or repeats blinking needs the
  // reset.
  const bool wasBlinking = s.terminal.blink;
  s.terminal.blink = attribute >= kBlinkBit;
  // With 0x9E the blink bit comes off to leave 30, which splits into foreground 14 and background
  // 1.
  const auto colour = static_cast<std::uint8_t>(attribute & ~kBlinkBit);
  const auto fg = static_cast<std::uint8_t>(colour % 16);
  const auto bg = static_cast<std::uint8_t>(colour / 16);

  if (s.caller.emulation == kAnsi) {
    code = ansi::kIntroducer;
    if (wasBlinking) code.append(ansi::kReset);
    // After a blinking colour the remembered foreground still carries 128, so the
    // foreground is always sent again to follow the reset.
    if (fg != s.terminal.currentForeground) code.append(ansi::kForegroundParts[fg]);
    code.append(ansi::kBackgroundParts[bg]);
    if (s.terminal.blink) code.append(ansi::kBlink);
    code.push_back(ansi::kColourEnd);
  } else {
    code.push_back(avatar::kLead);
    code.push_back(avatar::kSetAttribute);
    // The byte carries foreground and background without blink, which follows as a code of its
    // own.
    code.push_back(static_cast<char>(colour));
    if (s.terminal.blink) {
      code.push_back(avatar::kLead);
      code.push_back(avatar::kBlinkOn);
    }
  }
  putToCallerOnly(kit, code);

  // Blink is stored with the foreground, as 142 for blinking 14, so setBackground carries it on
  // while setForeground drops it.
  s.terminal.currentForeground = static_cast<std::uint8_t>(fg + (s.terminal.blink ? kBlinkBit : 0));
  s.terminal.currentBackground = bg;
  kit.console.setAttribute(attribute);
}

// Background 1 and colour 12 make 28. The remembered background holds no blink, so blinking ends
// unless colour itself includes 128.
void setForeground(Kit& kit, std::uint8_t colour) {
  setAttribute(kit, static_cast<std::uint8_t>(kit.session.terminal.currentBackground * 16 + colour));
}

// With 142 remembered, background 1 makes 16 + 142 = 158, still blinking.
void setBackground(Kit& kit, std::uint8_t colour) {
  setAttribute(kit, static_cast<std::uint8_t>(colour * 16 + kit.session.terminal.currentForeground));
}

void moveCursor(Kit& kit, std::uint8_t count, char direction) {
  if (!requireOpenSession(kit)) return;
  if (plain(kit)) {
    kit.session.errorCode = kErrNeedsAnsi;
    return;
  }
  const std::optional<Direction> way = parseDirection(direction);
  if (!way) {
    kit.session.errorCode = kErrBadDirection;
  } else if (kit.session.caller.emulation == kAnsi) {
    platform::Str255 code = ansi::kIntroducer;
    code.append(numberToText(count));
    code.push_back(ansi::kCursorMoveFinal[*way]);
    putToCallerOnly(kit, code);
  } else {
    // An Avatar step moves by one and has no count, so the pair is repeated; a count of 0 sends
    // nothing.
    const char step[] = {avatar::kLead, avatar::kCursorMove[*way]};
    for (int i = 0; i < count; ++i) putToCallerOnly(kit, std::string_view(step, sizeof step));
  }
  // Reached after a bad direction too: the local call then sets the same error and puts the cursor
  // back on its own position.
  moveLocalCursor(kit, count, direction);
}

void moveLocalCursor(Kit& kit, std::uint8_t count, char direction) {
  // Signed and wider than the count, so 5 - 11 can go to -6 before the clamp brings it to 1.
  auto column = static_cast<std::int16_t>(kit.console.whereX());
  auto row = static_cast<std::int16_t>(kit.console.whereY());
  switch (parseDirection(direction).value_or(kDirectionCount)) {
    case kLeft: column = static_cast<std::int16_t>(column - count); break;
    case kRight: column = static_cast<std::int16_t>(column + count); break;
    case kDown: row = static_cast<std::int16_t>(row + count); break;
    case kUp: row = static_cast<std::int16_t>(row - count); break;
    default: kit.session.errorCode = kErrBadDirection; break;
  }
  // The console itself ignores a position outside its window.
  kit.console.gotoXY(std::clamp<int>(column, 1, kScreenColumns), std::clamp<int>(row, 1, kScreenRows));
}

}  // namespace doorkit
