#pragma once
// Where the local console is shown, and what reaches stderr when it never is.
// Under some BBSes stderr reaches the caller, so only start-up lines (at exit, when
// the console was never shown and no session opened) and the fatal file-error report
// (when the console was never shown) ever go there.
#include <string_view>

#include "platform/console.h"

namespace platform {

// Registers the exit action that paints the last screen and restores the terminal,
// or writes the start-up transcript to stderr. Every call below does this on its
// first use; calling it early only makes the choice of console explicit. `console` is
// read at exit, so it must outlive main (a static object, or one in main left by exit).
void installLocalScreen(Console& console);

// At program start: when DOORKIT_CONSOLE names a terminal device that is not the caller's line,
// show `console` there from now on, with its keys as local keys. Returns true when shown.
// The caller's line is DOORKIT_LINE as the line driver reads it (line_setting.h): stdio ->
// descriptors 0 and 1, "fd:N" -> N, a path -> that device; a setting that names no line
// has none. Same device = same st_rdev (or same st_dev+st_ino).
bool showConsoleFromEnvironment(Console& console);
// Why DOORKIT_CONSOLE, when set, was not shown; kNone when unset or shown.
enum class ConsoleProblem { kNone, kNotFound, kNotATerminal, kCallersLine, kOpenFailed };
struct ConsoleFailure {
  ConsoleProblem problem = ConsoleProblem::kNone;
  int error = 0;  // errno of the failed stat or open, 0 when there is none
};
ConsoleFailure consoleFailure();
// A local session opened: show the console on stdin/stdout when both are a terminal and
// nothing shows it yet; paints everything written so far. Returns true when shown.
bool showConsoleOnStdio(Console& console);
bool consoleShown();
// Whether a local session will be seen: the console is shown, or stdin and stdout are a terminal.
bool canShowLocalScreen();
bool consoleHasColours();  // false only when shown on a terminal without colours
// A session opened: from now on start-up lines no longer go to stderr at exit.
void endStartupPhase();
// The fatal file-error report, as plain text: goes to stderr when the console is never shown
// and the start-up phase is over (during start-up the transcript carries it).
void reportFatalLine(std::string_view plainText);
// A setting that is wrong, found before any session opened: one line to stderr at once.
// When the session goes on afterwards, nothing is written if stderr is the caller's line.
void reportSetupProblem(std::string_view plainText, bool sessionGoesOn);

}  // namespace platform
