#pragma once

// Runs the real door binary for an end-to-end test: a scratch program directory, the sysop's
// screen on a pty (DOORKIT_CONSOLE), the caller's line on a socket pair or a pty, and standard
// error through a pipe. Everything the child writes is drained while the test waits, so the
// door never blocks on a full buffer.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/vterm_screen.h"
#include "tests/launch/door_launch.h"

namespace e2e {

using namespace std::chrono_literals;

// Generous enough for a sanitizer build on a busy machine.
inline constexpr std::chrono::milliseconds kDoorTimeout = 10s;

// The caller's line on the door's standard input and output.
enum class CallerLine {
  kSocket,   // a socket pair, as from a telnet front end
  kPty,      // a pty whose slave is also the door's controlling terminal (hang-up tests)
  kDevNull,  // no caller: /dev/null
  kClosed,   // descriptors 0 and 1 closed, as some BBSes leave them
};

// The lines of DOOR.SYS that the kit reads; the rest are filled with plausible values.
struct DoorSys {
  std::string comPort = "COM0:";  // COM0: is a local call
  long baud = 0;
  int node = 1;
  std::string userName = "Joe Caller";
  std::string location = "Springfield";
  long secondsLeft = 3600;
  std::string graphics = "GR";  // GR ANSI, NG plain
};
std::string doorSysText(const DoorSys& fields);

// WALLTAG.CFG lines, CR LF ended.
std::string configText(const std::vector<std::string>& lines);

class DoorRun {
 public:
  struct Options {
    bool console = true;  // DOORKIT_CONSOLE on a pty, 80x25, TERM=xterm-256color
    CallerLine line = CallerLine::kSocket;
    std::map<std::string, std::string> environment;  // added to the clean environment
    std::string workingDirectory;                     // empty: the test's own
    // Also hands the door a socket as this descriptor, as a BBS that passes the caller's
    // socket by number does. With standard input and output on /dev/null or closed, the
    // caller's side (send, received, hangUp) is this socket; otherwise it is only held open.
    int socketDescriptor = -1;
  };

  // Creates the scratch program directory with its `walltag` symlink.
  DoorRun();
  // The same around another program, for testing the harness itself.
  explicit DoorRun(const std::string& binary);
  // Another node of the same door: it runs in `owner`'s program directory, which stays
  // `owner`'s to remove.
  struct SameDirectoryAs {
    const DoorRun& owner;
  };
  explicit DoorRun(SameDirectoryAs other);
  ~DoorRun();  // kills a door still running and removes the directory
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  // The program directory, without a trailing slash; path(name) is a file in it.
  const std::string& programDir() const { return programDir_; }
  std::string path(std::string_view name) const;
  void writeFile(std::string_view name, std::string_view bytes) const;
  std::optional<std::string> readFile(std::string_view name) const;
  bool exists(std::string_view name) const;
  void makeDirectory(std::string_view name) const;
  // A drop-file directory under the program directory holding DOOR.SYS; returns its path
  // (without a trailing slash).
  std::string writeDropFile(const DoorSys& fields, std::string_view fileName = "DOOR.SYS",
                            std::string_view directory = "node1") const;

  // Starts the door; false (with a test failure) when the start itself failed.
  bool start(const std::vector<std::string>& arguments, const Options& options);
  bool start(const std::vector<std::string>& arguments) { return start(arguments, Options{}); }

  // Drains every output once, waiting at most the given time for the first byte.
  // False once nothing more can arrive.
  bool pump(std::chrono::milliseconds wait);

  // The caller's line.
  void send(std::string_view bytes);
  // The same for a caller who keeps sending while the door may end: false, and no test
  // failure, once the door has closed its end of the line (no SIGPIPE either).
  bool sendWhileOpen(std::string_view bytes);
  const std::string& received() const { return received_; }  // raw bytes, as sent
  // Pumps until the raw bytes contain the text or the time passes.
  ::testing::AssertionResult waitForReceived(std::string_view needle, std::chrono::milliseconds timeout);
  // Ends the caller's side of the line (hang-up).
  void hangUp();

  // The sysop's keyboard: bytes typed on the console pty.
  void sendConsoleKeys(std::string_view bytes);

  // Waits for the door to end, draining its outputs; on timeout it is killed and the test fails.
  bool waitExit(std::chrono::milliseconds timeout = kDoorTimeout);
  bool running() const { return pid_ > 0 && !exited_; }
  // The exit code, or 128 + signal number after a signal.
  int exitCode() const { return exitCode_; }
  bool killedBySignal() const { return signal_ != 0; }
  pid_t pid() const { return pid_; }
  const std::string& stderrText() const { return stderr_; }

  VtermScreen& console() { return console_; }  // the sysop's screen (UTF-8)
  VtermScreen& caller() { return caller_; }    // the caller's screen (8-bit bytes)
  // The console and the caller's screen, for failure messages.
  std::string describe() const;

 private:
  void closeParentEnds();
  bool reap(bool block);
  bool fail(const std::string& what);  // a test failure; false

  std::unique_ptr<launch::ProgramDirectory> ownDirectory_;  // null: another node's
  std::string programDir_;
  pid_t pid_ = -1;
  int pidFd_ = -1;
  bool exited_ = false;
  int exitCode_ = -1;
  int signal_ = 0;
  int consoleMaster_ = -1;
  int consoleSlave_ = -1;  // held open so the console master never reads EIO between opens
  int lineFd_ = -1;
  int heldSocketFd_ = -1;  // the other end of socketDescriptor, when the caller is on stdio
  int stderrFd_ = -1;
  std::string received_;
  std::string stderr_;
  VtermScreen console_{VtermScreen::Input::kUtf8};
  VtermScreen caller_{VtermScreen::Input::kBytes};
};

}  // namespace e2e
