#pragma once
// Starting the real door as a BBS would, for the end-to-end tests and the benchmark: a
// scratch program directory with the door linked into it, the door forked and executed
// with the given line, standard error and environment, and its end collected.

#include <sys/resource.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/scratch_directory.h"

namespace launch {

// A fresh program directory holding `walltag`, a symlink to the door under test; removed
// with everything in it. Throws std::system_error when it cannot be made.
class ProgramDirectory {
 public:
  ProgramDirectory(const std::string& binary, std::string_view prefix);

  const std::string& root() const { return root_; }  // without a trailing slash
  std::string path(std::string_view name) const { return root_ + "/" + std::string(name); }
  std::string program() const { return path("walltag"); }

 private:
  platform::testing::ScratchDirectory scratch_;
  std::string root_;
};

// Opens a pty pair sized like the door's screen (80x25), both ends close-on-exec and the
// master non-blocking; false with errno set when none can be had.
bool openScreenPty(int& master, int& slave);

struct DoorLaunch {
  std::string program;                 // executed, and its argv[0]
  std::vector<std::string> arguments;  // after argv[0]
  // Added to the clean environment of PATH and LANG.
  std::map<std::string, std::string> environment;
  // A pty slave the door shows its local screen on (DOORKIT_CONSOLE, TERM=xterm-256color); -1: none.
  int console = -1;
  // The caller's line, on descriptors 0 and 1; -1: both closed, as some BBSes leave them.
  int line = -1;
  bool lineIsTerminal = false;  // a pty slave: it becomes the door's controlling terminal
  int standardError = -1;       // on descriptor 2; -1: the launcher's own
  // Another socket handed to the door as descriptor `handedAs`, as a BBS passing the
  // caller's socket by number does; -1: none.
  int handed = -1;
  int handedAs = -1;
  std::string workingDirectory;  // empty: the launcher's own
};

// The door running; error says why there is none (fork, or chdir or exec in the child,
// which is then already reaped).
struct Launched {
  pid_t pid = -1;
  std::string error;
};

// Forks and executes the door. Every other descriptor of the launching process stays out
// of it; the door starts with SIGPIPE at its default, no signal blocked, in a new session.
Launched launchDoor(const DoorLaunch& launch);

// How the door ended.
struct DoorExit {
  int code = -1;   // the exit code, or 128 + the signal's number after a signal
  int signal = 0;  // the signal that ended it; 0: it exited
};

// Collects the door's end: nullopt while it still runs (block false) or when it is not our
// child. `usage`, when given, receives what it used.
std::optional<DoorExit> reapDoor(pid_t pid, bool block, rusage* usage = nullptr);

// A descriptor that polls readable once the door has ended; -1 where the kernel has none.
int openPidFd(pid_t pid);

}  // namespace launch
