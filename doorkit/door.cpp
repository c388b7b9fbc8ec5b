#include "doorkit/door.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "doorfile/file_lookup.h"
#include "doorkit/caller_line.h"
#include "doorkit/kit_startup.h"
#include "doorkit/session_open_close.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line_choice.h"
#include "platform/line_driver.h"
#include "platform/line_signals.h"
#include "platform/local_screen.h"
#include "platform/process.h"

namespace doorkit {

namespace {

// The program's one kit, built on first use: the console and the line are read at exit, so
// they live until the program ends.
struct OwnKit {
  platform::SystemClock clock;
  platform::Console console{clock};
  platform::SystemProcess process;
  Session session;
  platform::LineDriver& line;
  platform::SystemLineChoice lineChoice{line};
  Kit kit{session, console, line, clock, process};

  explicit OwnKit(platform::LineDriver& driver) : line(driver) {}
};

OwnKit* ownKit = nullptr;

static_assert(static_cast<int>(ConsoleProblem::kOpenFailed) ==
              static_cast<int>(platform::ConsoleProblem::kOpenFailed));

// Only the program's own kit has a real line to point elsewhere or to ask why it failed;
// a kit over other services (a test's) keeps its line as it is.
OwnKit* ownKitOf(const Kit& kit) { return ownKit != nullptr && &ownKit->kit == &kit ? ownKit : nullptr; }

[[noreturn]] void refuse(Kit& kit, const DoorSetup& setup, std::string_view reason, int code) {
  reportSetupProblem(std::string(setup.name) + ": " + std::string(reason), false);
  exitDoor(kit, code);
}

std::string lineText(const char* setting) {
  return setting == nullptr ? std::string("standard input and output") : "DOORKIT_LINE=\"" + std::string(setting) + "\"";
}

}  // namespace

Kit& startKit() {
  if (ownKit != nullptr) return ownKit->kit;
  // A hang-up may come before the session opens.
  platform::installLineSignals();
  platform::ignoreFileSizeSignal();  // a file-size limit fails the write, as a full disk does
  platform::LineDriver& line = platform::lineDriverFromEnvironment();
  line.holdTerminal();
  static OwnKit own(line);
  ownKit = &own;
  platform::showConsoleFromEnvironment(own.console);
  kitStartup(own.kit);
  return own.kit;
}

bool readCallersDropFile(Kit& kit, const DropFile& file) {
  readDropFile(kit.session, file);
  if (kit.session.errorCode != kErrNone) return false;
  if (OwnKit* own = ownKitOf(kit)) {
    const int descriptor = chooseCallerLine(kit.session, own->lineChoice);
    if (descriptor != kKeepLine) own->lineChoice.useDescriptor(descriptor);
  }
  return true;
}

CallerLineCheck checkCallerLine(Kit& kit) {
  CallerLineCheck check;
  if (kit.remote()) {
    // Opened now rather than in sessionOpen(), whose failure the door would never see.
    if (kit.fossil.initialize(kit.portIndex()) != platform::Fossil::kInitOk) {
      check.result = LineCheck::kLineNotOpen;
      if (OwnKit* own = ownKitOf(kit)) check.lineError = own->line.openError();
    }
    return check;
  }
  check.portWithoutRate = kit.session.driver.portNumber != 0;
  check.lineSetForLocal = std::getenv("DOORKIT_LINE") != nullptr;
  if (!platform::canShowLocalScreen()) check.result = LineCheck::kNoLocalScreen;
  return check;
}

Kit& openDoor(int argc, char** argv, const DoorSetup& setup) {
  if (setup.options != nullptr) {
    const int code = setup.options(argc, argv);
    if (code != kGoOn) std::exit(code);
  }
  Kit& kit = startKit();
  if (argc < 2 || argv[1] == nullptr || argv[1][0] == '\0')
    refuse(kit, setup, "no drop file: give DOOR.SYS, DOOR32.SYS or the directory holding one", kExitNoDropFile);
  const std::optional<DropFile> file = findDropFile(argv[1]);
  if (!file) refuse(kit, setup, "no DOOR.SYS or DOOR32.SYS at " + std::string(argv[1]), kExitNoDropFile);
  if (!readCallersDropFile(kit, *file))
    refuse(kit, setup, "the drop file " + file->path + " could not be read", kExitDropFileUnreadable);
  const CallerLineCheck check = checkCallerLine(kit);
  if (check.result == LineCheck::kLineNotOpen) {
    const char* setting = std::getenv("DOORKIT_LINE");
    refuse(kit, setup, "the caller's line (" + lineText(setting) + ") cannot be opened", kExitLineUnusable);
  }
  if (check.result == LineCheck::kNoLocalScreen)
    refuse(kit, setup,
           "a local call with no screen to show it on: run the door from a terminal, or set "
           "DOORKIT_CONSOLE to the sysop's terminal",
           kExitNoLocalScreen);
  sessionOpenFromRecord(kit, setup.statusRow);
  return kit;
}

void exitDoor(Kit& kit, int code) {
  kit.process.exit(code);
  std::abort();  // a virtual call is not known to end; an exit that returns must not go on
}

ConsoleFailure consoleFailure() {
  const platform::ConsoleFailure failure = platform::consoleFailure();
  return {static_cast<ConsoleProblem>(failure.problem), failure.error};
}

bool consoleShown() { return platform::consoleShown(); }

void reportSetupProblem(std::string_view plainText, bool sessionGoesOn) {
  platform::reportSetupProblem(plainText, sessionGoesOn);
}

void reportFatalLine(std::string_view plainText) { platform::reportFatalLine(plainText); }

platform::Clock& systemClock() {
  static platform::SystemClock clock;
  return clock;
}

std::string programDirectory(const char* argv0) { return doorfile::programDirectory(argv0); }

}  // namespace doorkit
