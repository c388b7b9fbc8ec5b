/*
 * Turns setup faults into one-line messages that name the setting and its remedy, then lets the
 * run go on or ends it. The two checks get their facts from doorkit, lineProblem and
 * consoleProblem put most of them into words, and warn or stop delivers them. Both deliver through
 * show, so a warning and a fatal message reach the same places before their paths part. The
 * session check needs DOOR.SYS already read into the kit, since it uses the session's port and
 * whether the call is remote.
 */
#include "app/misconfiguration.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/door_constants.h"
#include "app/run_log.h"
#include "doorkit/door.h"

namespace walltag {

namespace {

constexpr std::uint8_t kLightRed = 12;
constexpr std::uint8_t kLightGrey = 7;

// The value must not be null, because a std::string cannot be built from a null pointer. getenv
// returns null for an unset variable, so callers have to rule that out first.
std::string quoted(const char* value) { return std::string("\"") + value + "\""; }

// Error 0 means no cause was recorded; strerror(0) would put a text such as "Success" into a
// failure message.
std::string errorText(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// The report to doorkit comes first and does not depend on a console. sessionGoesOn affects only
// that report; the local screen shows the same text either way.
void show(Door& door, const std::string& text, bool sessionGoesOn) {
  doorkit::reportSetupProblem(text, sessionGoesOn);
  if (doorkit::consoleShown()) {
    // Written around the interpreter: a setting may hold "|" and digits.
    door.localSink.endLine();
    door.localSink.setForeground(kLightRed);
    door.localSink.writeText(text);
    // Back to grey, or later text on the local screen could come out red.
    door.localSink.setForeground(kLightGrey);
    door.localSink.endLine();
  }
}

void warn(Door& door, const std::string& text) {
  show(door, text, true);
  if (door.runLog != nullptr) door.runLog->warned(text);
}

// Callers rely on this not returning: checkSessionSetup has no return after it. Showing and noting
// the text must come before exitNow, as nothing after that call runs.
[[noreturn]] void stop(Door& door, const std::string& text, int code) {
  show(door, text, false);
  noteRefusal(door, text);
  exitNow(door, code);
}

// An unset, empty or "stdio" setting means standard input and output; the null test comes first
// because the other tests read the string. For other settings the error picks the advice: EINVAL
// and EBADF have their own, while EACCES, for example, reaches the last message with the system's
// text.
std::string lineProblem(const char* setting, int error) {
  if (setting == nullptr || *setting == '\0' || std::string_view(setting) == "stdio") {
    return "the caller's line (DOORKIT_LINE " + std::string(setting == nullptr ? "unset" : quoted(setting)) +
           ": standard input and output) is not open: have the BBS pass the connection on standard "
           "input and output, or set DOORKIT_LINE to fd:N or the caller's device";
  }
  const std::string name = "DOORKIT_LINE=" + quoted(setting);
  if (error == EINVAL) {
    return name + " names no line: set it to stdio, fd:N (a descriptor the BBS passes) or the "
                  "caller's device path, such as /dev/ttyS0";
  }
  if (error == EBADF) {
    return name + " is not an open descriptor: have the BBS pass the caller's connection on it, or "
                  "set DOORKIT_LINE to the descriptor it uses";
  }
  return name + " cannot be opened (" + errorText(error) +
         "): set it to the caller's device and give the door read and write access to it";
}

std::string consoleProblem(const char* setting, const doorkit::ConsoleFailure& failure) {
  const std::string name = "DOORKIT_CONSOLE=" + quoted(setting);
  const std::string_view fix =
      ": set it to the sysop's terminal (what tty prints there) or unset it; the run goes on without "
      "the local screen";
  // Without a default label, a compiler that checks enum switches can point out a new
  // ConsoleProblem that has no text. kNone gives an empty text, but reportConsoleProblem returns
  // before asking for it.
  switch (failure.problem) {
    case doorkit::ConsoleProblem::kNotFound:
    case doorkit::ConsoleProblem::kOpenFailed:
      return name + " cannot be opened (" + errorText(failure.error) + ")" + std::string(fix);
    case doorkit::ConsoleProblem::kNotATerminal:
      return name + " is not a terminal device" + std::string(fix);
    case doorkit::ConsoleProblem::kCallersLine:
      return name + " is the caller's line, who would see the sysop's screen" + std::string(fix);
    case doorkit::ConsoleProblem::kNone:
      break;
  }
  return {};
}

}  // namespace

void reportWarning(Door& door, const std::string& text) { warn(door, text); }

void reportConsoleProblem(Door& door) {
  const doorkit::ConsoleFailure failure = doorkit::consoleFailure();
  if (failure.problem == doorkit::ConsoleProblem::kNone) return;
  const char* setting = std::getenv("DOORKIT_CONSOLE");
  warn(door, consoleProblem(setting != nullptr ? setting : "", failure));
}

void checkSessionSetup(Door& door) {
  doorkit::Kit& kit = door.kit;
  const doorkit::Session& s = kit.session;
  const char* lineSetting = std::getenv("DOORKIT_LINE");

  // The session would otherwise run on a dead line and end as a lost carrier, with exit 0.
  const doorkit::CallerLineCheck check = doorkit::checkCallerLine(kit);
  if (check.result == doorkit::LineCheck::kLineNotOpen)
    stop(door, lineProblem(lineSetting, check.lineError), kExitLineUnusable);
  // The rest concerns local calls only, so a remote call with a usable line is done here.
  if (kit.remote()) return;

  // Both warnings come before the screen check, so a run that ends there has already said why a
  // call meant to be remote counted as local.
  if (check.portWithoutRate) {
    warn(door, "DOOR.SYS names port COM" + std::to_string(s.driver.portNumber) +
                   " but baud rate 0 on line 2, so the call runs as a local one: have the BBS write "
                   "the connection's rate on line 2 (any figure above 0 for a telnet caller)");
  }
  if (check.lineSetForLocal) {
    // This relies on lineSetForLocal being true only when DOORKIT_LINE exists, since quoted()
    // cannot take null.
    warn(door, "DOORKIT_LINE is set (" + quoted(lineSetting) +
                   ") but DOOR.SYS describes a local call, so the line is not used: have the BBS "
                   "write the caller's port on line 1 and the rate on line 2, or unset DOORKIT_LINE "
                   "for local calls");
  }
  if (check.result == doorkit::LineCheck::kNoLocalScreen) {
    stop(door,
         "a local call with no screen to show it on: standard input and output are not a terminal "
         "and no DOORKIT_CONSOLE is shown; run the door from a terminal, or set DOORKIT_CONSOLE to "
         "the sysop's terminal",
         kExitNoLocalScreen);
  }
}

}  // namespace walltag
