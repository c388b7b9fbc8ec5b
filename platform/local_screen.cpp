#include "platform/local_screen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/line_setting.h"
#include "platform/ncurses_host.h"
#include "platform/process.h"

namespace platform {

namespace {

struct LocalScreen {
  Console* console = nullptr;
  NcursesHost host;
  bool shown = false;
  bool startupPhase = true;
  ConsoleFailure consoleFailure;
};
LocalScreen& state() {
  static LocalScreen screen;
  return screen;
}

// Plain text only: a control byte in a path or a DOOR.SYS line must not steer the
// terminal that stderr may reach. LF ends lines, TAB stays; the rest become '?'.
void writeStderr(std::string_view text) {
  std::array<char, 512> chunk{};
  std::size_t used = 0;
  auto flush = [&] {
    std::size_t done = 0;
    while (done < used) {
      const ssize_t n = ::write(STDERR_FILENO, chunk.data() + done, used - done);
      if (n <= 0) return;  // nowhere left to tell
      done += static_cast<std::size_t>(n);
    }
    used = 0;
  };
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    chunk[used++] = (b < 0x20 && b != '\n' && b != '\t') || b == 0x7F ? '?' : c;
    if (used == chunk.size()) flush();
  }
  flush();
}

void atExit() {
  LocalScreen& screen = state();
  // A shown console is painted and its terminal restored by the host's own exit action.
  if (screen.shown || !screen.startupPhase || screen.console == nullptr) return;
  const std::string_view transcript = screen.console->transcript();
  if (transcript.empty()) return;
  writeStderr(transcript);
  if (transcript.back() != '\n') writeStderr("\n");
}

bool statDescriptor(int fd, struct stat& out) { return fstat(fd, &out) == 0; }

bool sameDevice(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev) return true;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `console` is (one of) the descriptors or the device the caller is on. A
// setting that names no line opens none, so no console can be on it.
bool isCallersLine(const struct stat& console) {
  const char* line = std::getenv("DOORKIT_LINE");
  const LineSetting setting = parseLineSetting(line != nullptr ? line : "");
  struct stat other {};
  switch (setting.kind) {
    case LineSetting::Kind::kNone:
      return false;
    case LineSetting::Kind::kStdio:
      for (int fd : {STDIN_FILENO, STDOUT_FILENO})
        if (statDescriptor(fd, other) && sameDevice(console, other)) return true;
      return false;
    case LineSetting::Kind::kDescriptor:
      return statDescriptor(setting.descriptor, other) && sameDevice(console, other);
    case LineSetting::Kind::kDevice:
      return stat(line, &other) == 0 && sameDevice(console, other);
  }
  return false;
}

bool show(LocalScreen& screen, Console& console) {
  console.setHost(&screen.host);
  screen.shown = true;
  console.present();
  return true;
}

}  // namespace

void installLocalScreen(Console& console) {
  LocalScreen& screen = state();
  if (screen.console != nullptr) return;
  screen.console = &console;
  onExit(atExit);
  std::atexit(runExitActions);  // also a plain return from main
}

bool showConsoleFromEnvironment(Console& console) {
  installLocalScreen(console);
  LocalScreen& screen = state();
  const char* device = std::getenv("DOORKIT_CONSOLE");
  if (screen.shown || device == nullptr || *device == '\0') return false;
  struct stat info {};
  ConsoleFailure& failure = screen.consoleFailure;
  if (stat(device, &info) != 0) {
    failure = {ConsoleProblem::kNotFound, errno};
    return false;
  }
  if (!S_ISCHR(info.st_mode)) {
    failure = {ConsoleProblem::kNotATerminal, 0};
    return false;
  }
  if (isCallersLine(info)) {  // the caller would see the sysop's screen
    failure = {ConsoleProblem::kCallersLine, 0};
    return false;
  }
  errno = 0;
  if (!screen.host.openDevice(device)) {
    failure = {ConsoleProblem::kOpenFailed, errno};
    return false;
  }
  failure = {};
  return show(screen, console);
}

bool showConsoleOnStdio(Console& console) {
  installLocalScreen(console);
  LocalScreen& screen = state();
  if (screen.shown || !screen.host.openStdio()) return false;
  return show(screen, console);
}

ConsoleFailure consoleFailure() { return state().consoleFailure; }

bool consoleShown() { return state().shown; }

bool canShowLocalScreen() {
  return state().shown || (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1);
}

bool consoleHasColours() {
  const LocalScreen& screen = state();
  return !screen.shown || !screen.host.isOpen() || screen.host.hasColours();
}

void endStartupPhase() { state().startupPhase = false; }

void reportFatalLine(std::string_view plainText) {
  const LocalScreen& screen = state();
  if (screen.shown || screen.startupPhase) return;
  writeStderr(plainText);
  writeStderr("\n");
}

void reportSetupProblem(std::string_view plainText, bool sessionGoesOn) {
  if (sessionGoesOn) {
    struct stat err {};
    if (statDescriptor(STDERR_FILENO, err) && isCallersLine(err)) return;
  }
  writeStderr("walltag: ");
  writeStderr(plainText);
  writeStderr("\n");
}

}  // namespace platform
