#include "app/door.h"

#include <string>

#include "app/door_constants.h"
#include "app/pipe_codes.h"
#include "app/run_log.h"
#include "doorkit/door.h"

namespace walltag {

namespace {
constexpr std::uint8_t kLightRed = 12;
constexpr std::uint8_t kLightGrey = 7;
}  // namespace

void pipeWrite(Door& door, std::string_view text) { interpret(text, door.doorSink); }

void pipeWriteLine(Door& door, std::string_view text) {
  interpret(text, door.doorSink);
  door.doorSink.endLine();
}

void localPipeWriteLine(Door& door, std::string_view text) {
  interpret(text, door.localSink);
  door.localSink.endLine();
}

void exitNow(Door& door, int code) {
  if (door.runLog != nullptr) door.runLog->finish(door.kit.session, code);
  doorkit::exitDoor(door.kit, code);
}

void fatalFileError(Door& door, const doorfile::FileError& error) {
  // A failure must never reach the BBS as success, even without a DOS number.
  fatalReport(door, error.describe(), error.number != doorfile::kDosOk ? error.number : kExitPlanned);
}

void fatalReport(Door& door, std::string_view line, int code) {
  door.localSink.endLine();
  // Written around the interpreter: a path may hold "|" and digits of its own.
  door.localSink.setForeground(kLightRed);
  door.localSink.writeText(line);
  door.localSink.setForeground(kLightGrey);
  door.localSink.endLine();
  doorkit::reportFatalLine(line);
  if (door.runLog != nullptr) door.runLog->fileError(line);
  exitNow(door, code);
}

}  // namespace walltag
