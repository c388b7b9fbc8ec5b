#pragma once
// The door's context: the kit, the local console, the two colour sinks and the
// values the start-up fills once. The program owns one, in static storage; every
// step of the door takes it.
#include <string>
#include <string_view>

#include "app/colour_sink.h"
#include "app/network_config.h"
#include "bbsfile/config.h"
#include "doorkit/drop_file.h"
#include "doorkit/kit.h"
#include "doorfile/dos_error.h"

namespace platform {
class Console;
}

namespace walltag {

class RunLog;
using bbsfile::Config;

struct Door {
  Door(doorkit::Kit& kitRef, platform::Console& consoleRef, ColourSink& doorOut,
       ColourSink& localOut)
      : kit(kitRef), console(consoleRef), doorSink(doorOut), localSink(localOut) {}

  doorkit::Kit& kit;
  platform::Console& console;
  ColourSink& doorSink;   // the caller and the local mirror, once the session is open
  ColourSink& localSink;  // the local console only

  // Set by runStartup() and left alone afterwards. Full paths, never cut to DOS lengths.
  std::string dropDirectory;     // the drop file's directory as given, ending in "/"
  doorkit::DropFile dropFile;    // the DOOR.SYS or DOOR32.SYS that is read
  std::string programDirectory;  // ends in "/"
  std::string configPath;        // WALLTAG.CFG as found (any case)
  std::string dataPath;          // WALLTAG.DAT as found, or spelled so when still missing
  std::string templatePath;      // WALLTAG.TPL as found
  std::string tempPath;          // WALLTAG.TMP
  Config config;
  NetworkSetting network;  // WALLTAG.NET; without it the wall is this board's alone

  // The sysop's log of this run, when the program keeps one; every way out writes its line.
  RunLog* runLog = nullptr;
};

// Pipe-coded text to the caller and the local mirror; the cursor stays behind it.
void pipeWrite(Door& door, std::string_view text);
// The same, then one line end. An empty text writes a blank line.
void pipeWriteLine(Door& door, std::string_view text);
// Pipe-coded text to the local console only, then CR LF. An empty text is an empty local line.
void localPipeWriteLine(Door& door, std::string_view text);

// Ends the process at once with `code`, after the run's log line; sessionClose() does not run.
[[noreturn]] void exitNow(Door& door, int code);
// The one-line fatal report (after an empty local line, light red, then also handed to
// the start-up log and the run's log), then the end with the DOS error number as exit code.
[[noreturn]] void fatalFileError(Door& door, const doorfile::FileError& error);
// The same report for a failure that has no DOS number: `line` as plain text, then `code`.
[[noreturn]] void fatalReport(Door& door, std::string_view line, int code);

}  // namespace walltag
