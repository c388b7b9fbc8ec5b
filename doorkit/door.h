#pragma once
// Becoming a door: the one call that gives main() an open session, and the phases it runs,
// for a door that has its own work to do between them.
//
//   int main(int argc, char** argv) {
//     doorkit::Kit& kit = doorkit::openDoor(argc, argv, {.name = "hello"});
//     ...                       // write, read keys, edit lines
//     doorkit::sessionClose(kit);
//   }
//
// openDoor() runs, in this order: the door's options (before anything touches the line);
// startKit(); findDropFile() on argv[1]; readCallersDropFile(); checkCallerLine();
// sessionOpenFromRecord(). A failure ends the program with its exit code and one line on
// standard error: 255 no argument or no drop file, 254 a drop file that cannot be read,
// 252 a caller's line that cannot be opened, 253 a local call with no screen.
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/api.h"
#include "doorkit/drop_file.h"
#include "doorkit/kit.h"

namespace doorkit {

// The door's own options, run first. Returns kGoOn to go on as a door, or an exit code
// to end the program with at once, before the line, the signals or the screen are touched.
inline constexpr int kGoOn = -1;
using OptionHandler = int (*)(int argc, char** argv);

struct DoorSetup {
  std::string_view name = "door";  // starts each line openDoor() writes to standard error
  std::uint8_t statusRow = 25;     // the sysop's status line; 0 for none
  OptionHandler options = nullptr;
};

// Exit codes of the entry point's own ends.
inline constexpr int kExitLineUnusable = 252;
inline constexpr int kExitNoLocalScreen = 253;
inline constexpr int kExitDropFileUnreadable = 254;
inline constexpr int kExitNoDropFile = 255;

[[nodiscard]] DOORKIT_API Kit& openDoor(int argc, char** argv, const DoorSetup& setup = {});

// --- The phases, for a door with a local phase of its own (walltag shows its banner and
// reads its configuration between startKit() and the drop file).

// Ignores SIGXFSZ and SIGPIPE, makes SIGHUP and SIGTERM a hang-up, restores the terminal
// on a fatal signal; takes the caller's line from DOORKIT_LINE ("stdio" or unset: standard
// input and output, "fd:N", a device path) and holds its terminal modes until exit; shows
// the local screen on DOORKIT_CONSOLE when it names a terminal; runs the kit start-up.
// Once per program: later calls return the same kit. The kit and its platform services
// live in static storage inside the library.
DOORKIT_API Kit& startKit();

// Reads the drop file into the session record (error code kErrDropFile and false when it
// cannot be opened or read), then lets a DOOR32.SYS point the caller's line at the socket
// it names, unless DOORKIT_LINE is set.
DOORKIT_API bool readCallersDropFile(Kit& kit, const DropFile& file);

// Whether the call can go on, tested before the session opens. A remote call's line is
// opened now, so that a line that cannot be had is reported instead of ending as a lost
// carrier with exit 0.
enum class LineCheck : std::uint8_t {
  kReady,
  kLineNotOpen,    // a remote call whose line cannot be opened: lineError says why
  kNoLocalScreen,  // a local call, but standard input and output are no terminal and no console shows
};
struct CallerLineCheck {
  LineCheck result = LineCheck::kReady;
  int lineError = 0;               // errno: EINVAL a setting naming no line, EBADF no such descriptor
  bool lineSetForLocal = false;    // DOORKIT_LINE set, but the drop file describes a local call
  bool portWithoutRate = false;    // a COM port with baud rate 0: run as a local call
};
DOORKIT_API CallerLineCheck checkCallerLine(Kit& kit);

// Ends the program at once with `code`, without the session close: the exit actions
// restore the terminals and flush the line; the status line stays on the local screen,
// the exit hook is not called.
[[noreturn]] DOORKIT_API void exitDoor(Kit& kit, int code);

// --- What the door may tell the sysop before and outside the session.

// Why DOORKIT_CONSOLE, when set, was not shown.
enum class ConsoleProblem : std::uint8_t { kNone, kNotFound, kNotATerminal, kCallersLine, kOpenFailed };
struct ConsoleFailure {
  ConsoleProblem problem = ConsoleProblem::kNone;
  int error = 0;  // errno of the failed stat or open, 0 when there is none
};
DOORKIT_API ConsoleFailure consoleFailure();
DOORKIT_API bool consoleShown();
// A wrong setting found before the session opens: one line to standard error at once. When
// the session goes on, nothing is written if standard error is the caller's line.
DOORKIT_API void reportSetupProblem(std::string_view plainText, bool sessionGoesOn);
// A fatal report as plain text: to standard error when the local screen was never shown.
DOORKIT_API void reportFatalLine(std::string_view plainText);

// The wall clock and the seconds clock of the real machine, for a door's own stamps and waits
// outside a session (the kit's own is kit.clock).
DOORKIT_API platform::Clock& systemClock();

// The directory of the path the program was started by, ending in "/"; symlinks are not
// resolved, so one binary linked into several door directories finds each one's files.
DOORKIT_API std::string programDirectory(const char* argv0);

}  // namespace doorkit
