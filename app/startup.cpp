#include "app/startup.h"

#include <optional>
#include <string>
#include <string_view>

#include "app/display_sync.h"
#include "app/local_zone.h"
#include "app/misconfiguration.h"
#include "app/network_import.h"
#include "app/door_constants.h"
#include "app/pipe_codes.h"
#include "app/run_log.h"
#include "app/wall_files.h"
#include "bbsfile/config.h"
#include "doorkit/local_console.h"
#include "doorfile/empty_file.h"
#include "doorfile/file_lookup.h"
#include "doorfile/path_split.h"
#include "doorfile/node_lock.h"

namespace walltag {

using bbsfile::ConfigProblem;
using bbsfile::ConfigResult;
using bbsfile::problemText;
using bbsfile::readConfig;

namespace {

constexpr std::string_view kUsageMissing = "|12You didn't enter the DOOR.SYS directory; run it like this:|07";
constexpr std::string_view kUsageForm = "|11WALLTAG <path to DOOR.SYS>|07";
constexpr std::string_view kUsageExample = "|14WALLTAG C:\\TELE\\TEMP3\\|07";
constexpr std::string_view kNoDropFile =
    "|12Can't find the DOOR.SYS dropfile.  Make sure you entered the right path!";
constexpr std::string_view kReadingConfig = "|07reading config file |15";
constexpr std::string_view kLineEnd = "|07";

void emptyLocalLine(Door& door) { localPipeWriteLine(door, ""); }

[[noreturn]] void refuse(Door& door, std::string_view text) {
  emptyLocalLine(door);
  localPipeWriteLine(door, text);
  noteShownRefusal(door, text);
  exitNow(door, kExitPlanned);
}

[[noreturn]] void showUsage(Door& door) {
  emptyLocalLine(door);
  localPipeWriteLine(door, kUsageMissing);
  emptyLocalLine(door);
  localPipeWriteLine(door, kUsageForm);
  emptyLocalLine(door);
  localPipeWriteLine(door, kUsageExample);
  noteRefusal(door, "no DOOR.SYS directory on the command line");
  exitNow(door, kExitPlanned);
}

// The path is written as it is: a directory name may hold "|" and digits.
void showReadingConfig(Door& door) {
  emptyLocalLine(door);
  interpret(kReadingConfig, door.localSink);
  door.localSink.writeText(door.configPath);
  interpret(kLineEnd, door.localSink);
  door.localSink.endLine();
}

void formPaths(Door& door, const char* argv0) {
  door.programDirectory = doorfile::programDirectory(argv0);
  const DoorPaths paths = doorPathsIn(door.programDirectory);
  door.dataPath = paths.data;
  door.configPath = paths.config;
  door.templatePath = paths.templ;
  door.tempPath = paths.temp;
}

void readConfiguration(Door& door) {
  ConfigResult result = readConfig(door.configPath);
  if (result.fileError) fatalFileError(door, *result.fileError);
  if (result.problem != ConfigProblem::kNone) refuse(door, problemText(result.problem));
  door.config = result.config;
}

void ensureDataFile(Door& door) {
  if (doorfile::findEntry(door.programDirectory, kDataFile)) return;
  if (auto error = doorfile::createEmptyFileIfMissing(door.dataPath)) fatalFileError(door, *error);
}

// WALLTAG.NET read, and what the area brought taken in when the lock is free at once.
// A WALLTAG.NET at fault is named with its fix; the wall then stays this board's own.
void joinNetwork(Door& door) {
  door.network = readNetworkSetting(door.programDirectory);
  if (!door.network.problem.empty()) reportWarning(door, door.network.problem);
  if (!door.network.config) return;
  doorfile::NodeLock lock;
  if (lock.acquire(lockPathFor(door.dataPath), door.kit.clock, 0, nullptr) != doorfile::NodeLock::Result::kHeld)
    return;  // another node is at work: its run or the next one takes them in
  const ImportOutcome imported =
      importPosts(door.config, *door.network.config, doorPathsIn(door.programDirectory), utcNow());
  if (imported.error)
    reportWarning(door, "the network's posts could not be taken in: " + imported.error->describe() +
                            "; the wall shows what it had");
}

}  // namespace

void runStartup(Door& door, int argc, const char* const* argv) {
  doorkit::localClearScreen(door.console);
  localPipeWriteLine(door, kBanner);

  // An empty argument names no directory; it would otherwise mean the root.
  if (argc < 2 || argv[1] == nullptr || argv[1][0] == '\0') showUsage(door);

  // The argument names the drop file itself or its directory.
  const std::optional<doorkit::DropFile> dropFile = doorkit::findDropFile(argv[1]);
  if (!dropFile) refuse(door, kNoDropFile);
  door.dropFile = *dropFile;
  door.dropDirectory = doorfile::splitPath(dropFile->path).directory;

  formPaths(door, argv[0]);
  showReadingConfig(door);
  readConfiguration(door);
  ensureDataFile(door);
  joinNetwork(door);
  // A run killed between its two renames left the display file behind: mend it now,
  // not at the next save. Nothing here may stop a caller's session.
  (void)bringDisplayInStep(door.config, door.dataPath, door.templatePath, door.kit.clock,
                           ownBoardName(door.network));
}

}  // namespace walltag
