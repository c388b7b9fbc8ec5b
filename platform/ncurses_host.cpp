#include "platform/ncurses_host.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/process.h"

// term.h (for tputs) after curses.h; its capability macros stay in this file.
#include <term.h>

namespace platform {

namespace {

constexpr int kEscapeDelayMs = 25;  // a lone ESC is a key after this long
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kBackspace = 0x08;
constexpr wint_t kDelete = 0x7F;

// Terminals disagree on what these keys send; every common form is bound, beside
// what the terminfo entry already knows.
struct ExtendedKey {
  int cursesKey;
  std::uint8_t scanCode;  // BIOS scan code, read after a 0
  std::array<const char*, 4> sequences;
};
const std::array<ExtendedKey, 22> kExtendedKeys = {{
    {KEY_UP, 0x48, {"\x1b[A", "\x1bOA"}},
    {KEY_DOWN, 0x50, {"\x1b[B", "\x1bOB"}},
    {KEY_LEFT, 0x4B, {"\x1b[D", "\x1bOD"}},
    {KEY_RIGHT, 0x4D, {"\x1b[C", "\x1bOC"}},
    {KEY_HOME, 0x47, {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}},
    {KEY_FIND, 0x47, {}},  // vt220 "Find" sits where Home is
    {KEY_END, 0x4F, {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}},
    {KEY_SELECT, 0x4F, {}},  // vt220 "Select" sits where End is
    {KEY_PPAGE, 0x49, {"\x1b[5~"}},
    {KEY_NPAGE, 0x51, {"\x1b[6~"}},
    {KEY_IC, 0x52, {"\x1b[2~"}},
    {KEY_DC, 0x53, {"\x1b[3~"}},
    {KEY_F(1), 0x3B, {"\x1bOP", "\x1b[11~", "\x1b[[A"}},
    {KEY_F(2), 0x3C, {"\x1bOQ", "\x1b[12~", "\x1b[[B"}},
    {KEY_F(3), 0x3D, {"\x1bOR", "\x1b[13~", "\x1b[[C"}},
    {KEY_F(4), 0x3E, {"\x1bOS", "\x1b[14~", "\x1b[[D"}},
    {KEY_F(5), 0x3F, {"\x1b[15~", "\x1b[[E"}},
    {KEY_F(6), 0x40, {"\x1b[17~"}},
    {KEY_F(7), 0x41, {"\x1b[18~"}},
    {KEY_F(8), 0x42, {"\x1b[19~"}},
    {KEY_F(9), 0x43, {"\x1b[20~"}},
    {KEY_F(10), 0x44, {"\x1b[21~"}},
}};

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey)
// to the curses colour of the same hue.
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,
                                              COLOR_CYAN,  COLOR_RED,     COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};
constexpr short kBrightOffset = 8;  // curses colours 8..15 are the bright forms
constexpr int kLightGreyOnBlack = 7;  // pair index of the PC's default attribute

// Pair 0 cannot be redefined; assume_default_colors makes it grey on black, so the
// index of grey on black takes pair 0 and black on black takes its place.
short pairNumber(int index) {
  if (index == kLightGreyOnBlack) return 0;
  if (index == 0) return kLightGreyOnBlack;
  return static_cast<short>(index);
}

// The host whose terminal must come back at exit or on a fatal signal.
NcursesHost* activeHost = nullptr;
int savedFd = -1;
struct termios savedTermios{};
bool exitHooksInstalled = false;

void restoreOnFatalSignal(int signal) {
  // tcsetattr is safe here; the exit actions are a best effort on a dying process.
  if (savedFd >= 0) tcsetattr(savedFd, TCSANOW, &savedTermios);
  runExitActions();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void installExitHooks(void (*closeActive)()) {
  if (exitHooksInstalled) return;
  exitHooksInstalled = true;
  onExit(closeActive);
  std::atexit(runExitActions);  // a plain return from main, or std::exit
  struct sigaction action {};
  action.sa_handler = restoreOnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;  // a second fault dies at once
  for (int signal : {SIGINT, SIGQUIT, SIGSEGV, SIGABRT}) sigaction(signal, &action, nullptr);
}

// ncursesw needs a UTF-8 character type to draw the PC glyphs.
void useUtf8Characters() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A terminfo string sent straight to the terminal: putp would send it to stdout, which
// may be the caller's line.
std::array<char, 256> capability{};
std::size_t capabilityLength = 0;
int collectCapability(int ch) {
  if (capabilityLength < capability.size()) capability[capabilityLength++] = static_cast<char>(ch);
  return ch;
}
void sendToTerminal(int fd) {
  std::size_t done = 0;
  while (done < capabilityLength) {
    const ssize_t n = ::write(fd, capability.data() + done, capabilityLength - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

char* stringCapability(const char* name) {
  char* value = tigetstr(name);
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// The alternate screen would take the last words away when the program ends. newterm has
// already queued the switch to it; the switch back is sent right after that has gone out,
// and both are emptied so endwin leaves the last screen standing. True when it switched back.
bool stayOnNormalScreen(int fd) {
  char* enter = stringCapability("smcup");
  char* leave = stringCapability("rmcup");
  capabilityLength = 0;
  if (leave != nullptr && *leave != '\0') tputs(leave, 1, collectCapability);
  // Emptied in place: ncurses keeps its own table of pointers to the same text.
  if (enter != nullptr) *enter = '\0';
  if (leave != nullptr) *leave = '\0';
  if (capabilityLength == 0) return false;
  wrefresh(stdscr);  // sends what newterm queued, the switch included
  sendToTerminal(fd);
  return true;
}

// The line driver owns these; newterm would take SIGTERM for itself.
constexpr std::array<int, 3> kLineSignals = {SIGHUP, SIGTERM, SIGPIPE};

}  // namespace

void NcursesHost::closeActiveAtExit() {
  if (activeHost == nullptr) return;
  if (activeHost->lastConsole_ != nullptr) activeHost->paint(*activeHost->lastConsole_);
  activeHost->close();
}

bool NcursesHost::openDevice(const char* path, const char* terminalType) {
  if (isOpen() || path == nullptr) return false;
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (isatty(fd) == 0) {
    ::close(fd);
    return false;
  }
  deviceFile_ = fdopen(fd, "r+");
  if (deviceFile_ == nullptr) {
    ::close(fd);
    return false;
  }
  if (!start(deviceFile_, deviceFile_, terminalType)) {
    std::fclose(deviceFile_);
    deviceFile_ = nullptr;
    return false;
  }
  return true;
}

bool NcursesHost::openStdio(const char* terminalType) {
  if (isOpen() || isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) return false;
  return start(stdout, stdin, terminalType);
}

bool NcursesHost::start(std::FILE* out, std::FILE* in, const char* terminalType) {
  if (activeHost != nullptr) return false;  // one terminal at a time
  inFd_ = fileno(in);
  outFd_ = fileno(out);
  savedValid_ = tcgetattr(inFd_, &saved_) == 0;
  savedOutValid_ = tcgetattr(outFd_, &savedOut_) == 0;

  useUtf8Characters();
  std::array<struct sigaction, kLineSignals.size()> lineActions{};
  for (std::size_t i = 0; i < kLineSignals.size(); ++i)
    sigaction(kLineSignals[i], nullptr, &lineActions[i]);

  const char* type = terminalType != nullptr ? terminalType : std::getenv("TERM");
  SCREEN* made = nullptr;
  if (type != nullptr && *type != '\0') made = newterm(type, out, in);
  if (made == nullptr) made = newterm("xterm", out, in);

  for (std::size_t i = 0; i < kLineSignals.size(); ++i)
    sigaction(kLineSignals[i], &lineActions[i], nullptr);
  if (made == nullptr) {
    inFd_ = outFd_ = -1;
    return false;
  }
  screen_ = made;
  set_term(screen_);

  const bool leftAlternateScreen = stayOnNormalScreen(outFd_);

  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  for (const ExtendedKey& key : kExtendedKeys)
    for (const char* sequence : key.sequences)
      if (sequence != nullptr) define_key(sequence, key.cursesKey);
  setUpColours();
  curs_set(1);
  if (leftAlternateScreen) clearok(stdscr, TRUE);  // the normal screen still shows the shell

  activeHost = this;
  if (savedValid_) {
    savedTermios = saved_;
    savedFd = inFd_;
  }
  installExitHooks(&NcursesHost::closeActiveAtExit);
  return true;
}

void NcursesHost::setUpColours() {
  colours_ = Colours::kNone;
  if (!has_colors() || start_color() == ERR) return;
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  const bool sixteen = COLORS >= 16 && COLOR_PAIRS >= 128;
  colours_ = sixteen ? Colours::kSixteen : Colours::kEight;
  const int foregrounds = sixteen ? 16 : 8;
  for (int background = 0; background < 8; ++background)
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      const int index = background * foregrounds + foreground;
      const short pair = pairNumber(index);
      if (pair == 0) continue;
      short fg = kPcToCurses[static_cast<std::size_t>(foreground & 7)];
      if (foreground >= 8) fg = static_cast<short>(fg + kBrightOffset);
      init_pair(pair, fg, kPcToCurses[static_cast<std::size_t>(background)]);
    }
}

void NcursesHost::paint(const Console& console) {
  if (!isOpen()) return;
  set_term(screen_);
  // A smaller terminal shows the top left of the screen.
  const int shownRows = LINES < Console::kRows ? LINES : Console::kRows;
  const int shownColumns = COLS < Console::kColumns ? COLS : Console::kColumns;
  for (int y = 1; y <= shownRows; ++y)
    for (int x = 1; x <= shownColumns; ++x) {
      const std::uint8_t attribute = console.attributeAt(x, y);
      const int foreground = attribute & 0x0F;
      const int background = (attribute >> 4) & 0x07;
      attr_t attrs = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
      short pair = 0;
      switch (colours_) {
        case Colours::kSixteen:
          pair = pairNumber(background * 16 + foreground);
          break;
        case Colours::kEight:
          pair = pairNumber(background * 8 + (foreground & 7));
          if (foreground >= 8) attrs |= A_BOLD;
          break;
        case Colours::kNone:  // as a monochrome adapter: bright is bold, a background is reverse
          if (foreground >= 8) attrs |= A_BOLD;
          if (background != 0) attrs |= A_REVERSE;
          break;
      }
      const wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(console.charAt(x, y))), L'\0'};
      cchar_t cell;
      setcchar(&cell, glyph, attrs, pair, nullptr);
      mvwadd_wch(stdscr, y - 1, x - 1, &cell);
    }
  const int cy = console.cursorScreenY() - 1;
  const int cx = console.cursorScreenX() - 1;
  if (cy < shownRows && cx < shownColumns) wmove(stdscr, cy, cx);
  wrefresh(stdscr);
}

void NcursesHost::present(const Console& console) {
  lastConsole_ = &console;
  paint(console);
}

void NcursesHost::pollKeys(Console& console) {
  if (!isOpen()) return;
  lastConsole_ = &console;
  set_term(screen_);
  wint_t key = 0;
  for (;;) {
    const int kind = wget_wch(stdscr, &key);
    if (kind == ERR) return;
    if (kind == KEY_CODE_YES) {
      const int code = static_cast<int>(key);
      if (code == KEY_RESIZE) {
        clearok(stdscr, TRUE);
        paint(console);
      } else if (code == KEY_ENTER) {
        console.pushKey(kCarriageReturn);
      } else if (code == KEY_BACKSPACE) {
        console.pushKey(kBackspace);
      } else {
        for (const ExtendedKey& extended : kExtendedKeys)
          if (extended.cursesKey == code) {
            console.pushExtendedKey(extended.scanCode);
            break;
          }
      }
      continue;
    }
    if (key == L'\r' || key == L'\n') {
      console.pushKey(kCarriageReturn);
    } else if (key == kDelete || key == kBackspace) {
      console.pushKey(kBackspace);
    } else if (key < 0x80) {
      console.pushKey(static_cast<std::uint8_t>(key));
    } else if (const auto byte = unicodeToCp437High(static_cast<char32_t>(key))) {
      console.pushKey(*byte);
    }
  }
}

// What endwin sends when it leaves, but the bottom-row erase: normal attributes, keypad
// off, a normal cursor; then the cursor where the door left it.
void NcursesHost::leaveCursorWhereTheConsoleHadIt() {
  capabilityLength = 0;
  for (const char* name : {"sgr0", "rmkx", "cnorm"})
    if (char* value = stringCapability(name); value != nullptr) tputs(value, 1, collectCapability);
  char* move = stringCapability("cup");
  if (move != nullptr && lastConsole_ != nullptr) {
    const int row = lastConsole_->cursorScreenY() - 1;
    const int column = lastConsole_->cursorScreenX() - 1;
    if (row < LINES && column < COLS) tputs(tiparm(move, row, column), 1, collectCapability);
  }
  sendToTerminal(outFd_);
}

void NcursesHost::beep() {
  if (!isOpen()) return;
  set_term(screen_);
  ::beep();
}

void NcursesHost::close() {
  if (!isOpen()) return;
  set_term(screen_);
  // With colours of its own, endwin resets them by clearing the bottom row, which is the
  // status line an unclosed session leaves standing. Its output goes to /dev/null instead,
  // and what else it had to send (normal attributes, keypad off) is sent after it.
  const int terminal = colours_ != Colours::kNone ? ::fcntl(outFd_, F_DUPFD_CLOEXEC, 0) : -1;
  const int descriptorFlags = ::fcntl(outFd_, F_GETFD);
  const int devNull = terminal >= 0 ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  const bool muted = devNull >= 0 && ::dup2(devNull, outFd_) == outFd_;
  endwin();
  if (muted) {
    ::dup2(terminal, outFd_);
    if (descriptorFlags >= 0) ::fcntl(outFd_, F_SETFD, descriptorFlags);
  }
  if (devNull >= 0) ::close(devNull);
  if (terminal >= 0) ::close(terminal);
  // endwin could restore the terminal only while it was not muted.
  if (savedOutValid_) tcsetattr(outFd_, TCSANOW, &savedOut_);
  if (savedValid_) tcsetattr(inFd_, TCSANOW, &saved_);  // endwin restores outFd's; keys read from inFd
  if (muted) leaveCursorWhereTheConsoleHadIt();
  delscreen(screen_);
  screen_ = nullptr;
  if (deviceFile_ != nullptr) std::fclose(deviceFile_);
  deviceFile_ = nullptr;
  inFd_ = outFd_ = -1;
  lastConsole_ = nullptr;
  if (activeHost == this) {
    activeHost = nullptr;
    savedFd = -1;
  }
}

}  // namespace platform
