// The door's entry point: everything lives in static storage for the whole run.
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/door.h"
#include "app/door_constants.h"
#include "app/door_sink.h"
#include "app/local_sink.h"
#include "app/maintenance.h"
#include "app/misconfiguration.h"
#include "app/run_log.h"
#include "app/run_session.h"
#include "app/startup.h"
#include "app/wall_files.h"
#include "doorfile/append_log.h"
#include "doorfile/file_lookup.h"
#include "doorkit/door.h"
#include "doorkit/kit.h"

namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // a closed or full output loses the rest; the exit code still tells
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

// A sysop's option: no caller's line, no console, no signal handling of the door's.
int runOption(const walltag::CommandLine& commandLine, const char* argv0) {
  ::signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write, as a full disk does
  const walltag::MaintenanceResult result =
      walltag::runMaintenance(commandLine, doorkit::programDirectory(argv0), doorkit::systemClock());
  writeAll(STDOUT_FILENO, result.out);
  writeAll(STDERR_FILENO, result.err);
  return result.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // Options are taken before anything touches standard input and output.
  const walltag::CommandLine commandLine = walltag::parseCommandLine(argc, argv);
  if (commandLine.command != walltag::Command::kDoor) return runOption(commandLine, argv[0]);

  doorkit::Kit& kit = doorkit::startKit();

  static walltag::DoorSink doorSink(kit);
  static walltag::LocalSink localSink(kit.console);
  static walltag::Door door(kit, kit.console, doorSink, localSink);

  // From here on every way out writes the run's line to the sysop's log.
  static const std::string programDirectory = doorkit::programDirectory(argv[0]);
  // Its rotation is serialised on the node lock's file, which only the door's user can open.
  static doorfile::AppendLog logFile(doorfile::lookupPath(programDirectory, walltag::kLogFile),
                                     doorfile::lookupPath(programDirectory, walltag::kRotatedLogFile),
                                     walltag::doorPathsIn(programDirectory).lock);
  static walltag::RunLog runLog(logFile, kit.clock);
  door.runLog = &runLog;
  walltag::installRunLogHooks(kit, runLog);
  walltag::reportConsoleProblem(door);

  walltag::runStartup(door, argc, argv);
  walltag::runSession(door);
}
