/*
 * Runs the door program as a child process and plays everyone around it: the caller on a socket or
 * pty, the sysop's console on another pty, and a reader of its standard error. A run is prepared
 * by writing files into the program directory, then started once, driven with keys and waits, and
 * ended with a wait for its exit. All waiting goes through one pump, which reads whatever the door
 * wrote, feeds the two screens and the raw logs, and notices the exit. The screens get that pump
 * as a callback, so waiting for text on one still drains the others and the door does not block on
 * a full pipe.
 */
#include "tests/e2e/door_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace e2e {
namespace {

constexpr const char* kBinary = WALLTAG_BINARY;

// Non-blocking is for the parent's ends, since the reading loop in `pump` stops only at EAGAIN.
// The child's end stays blocking; the two ends of a socketpair have separate status flags, so
// setting one leaves the other alone.
void setFlags(int fd, bool nonBlocking) {
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (nonBlocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Resetting to -1 makes a second close harmless and lets `poll` skip the entry.
void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::string printable(std::string_view bytes) {
  std::string out;
  // Unsigned, so bytes from 0x80 up do not turn negative and index outside the digits. Byte 0x1B
  // becomes \x1B: 0x1B >> 4 is 1, 0x1B & 0x0F is 11, the digit B. The backslash is escaped too, so
  // a literal one cannot be mistaken for an escape.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

std::string doorSysText(const DoorSys& f) {
  // Lines 1 to 31 of the published layout; the kit reads no further, the rest make it whole.
  const std::vector<std::string> lines = {
      f.comPort, std::to_string(f.baud), "8", std::to_string(f.node), "19200", "Y", "N", "Y", "Y",
      f.userName, f.location, "555-555-0100", "555-555-0101", "SECRET", "255", "42", "01/01/26",
      std::to_string(f.secondsLeft), std::to_string(f.secondsLeft / 60), f.graphics, "24", "N", "1,2",
      "1", "12/31/99", "1", "Z", "0", "0", "0", "9999", "01/01/70", "/bbs/", "/bbs/gen/", "Sysop",
      f.userName, "00:00", "Y", "N", "Y", "7", "0", "01/01/26", "12:00", "11:00", "9999", "0", "0",
      "0", "e2e test call", "0", "0"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string configText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

DoorRun::DoorRun() : DoorRun(kBinary) {}

DoorRun::DoorRun(const std::string& binary) {
  try {
    ownDirectory_ = std::make_unique<launch::ProgramDirectory>(binary, "walltag-e2e");
    programDir_ = ownDirectory_->root();
  } catch (const std::system_error& error) {
    // A set-up error is recorded as a test failure instead of leaving the constructor as an
    // exception.
    ADD_FAILURE() << error.what();
  }
  // The callback keeps `this`, so the object must stay at the same address while its screens are
  // in use.
  console_.setPump([this](std::chrono::milliseconds wait) { return pump(wait); });
  caller_.setPump([this](std::chrono::milliseconds wait) { return pump(wait); });
}

// Shares the other run's directory without owning it: `ownDirectory_` stays empty and only the
// path is copied.
DoorRun::DoorRun(SameDirectoryAs other) : programDir_(other.owner.programDir_) {
  console_.setPump([this](std::chrono::milliseconds wait) { return pump(wait); });
  caller_.setPump([this](std::chrono::milliseconds wait) { return pump(wait); });
}

DoorRun::~DoorRun() {
  // A test that stops early may leave the door running; it is killed and then waited for, so no
  // process outlives the run.
  if (running()) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  closeFd(pidFd_);
  closeParentEnds();
}

void DoorRun::closeParentEnds() {
  closeFd(consoleMaster_);
  closeFd(consoleSlave_);
  closeFd(lineFd_);
  closeFd(heldSocketFd_);
  closeFd(stderrFd_);
}

std::string DoorRun::path(std::string_view name) const { return programDir_ + "/" + std::string(name); }

void DoorRun::writeFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one check reports both.
  if (!out) ADD_FAILURE() << "could not write " << path(name);
}

// A missing file gives nullopt and an empty one gives "", so tests can tell them apart.
std::optional<std::string> DoorRun::readFile(std::string_view name) const {
  std::ifstream in(path(name), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DoorRun::exists(std::string_view name) const {
  std::error_code ignored;
  // Looks at the link itself, so a symbolic link to nowhere still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path(name), ignored));
}

void DoorRun::makeDirectory(std::string_view name) const {
  std::error_code error;
  std::filesystem::create_directories(path(name), error);
  if (error) ADD_FAILURE() << "could not create " << path(name) << ": " << error.message();
}

// Returns the directory's full path, not the file's, ready to be passed to the door as its
// argument.
std::string DoorRun::writeDropFile(const DoorSys& fields, std::string_view fileName,
                                   std::string_view directory) const {
  makeDirectory(directory);
  writeFile(std::string(directory) + "/" + std::string(fileName), doorSysText(fields));
  return path(directory);
}

bool DoorRun::start(const std::vector<std::string>& arguments, const Options& options) {
  // `pid_` keeps its value after the exit, so one object serves for one run; a second run in the
  // same directory needs a second object.
  if (pid_ > 0) {
    ADD_FAILURE() << "the door was already started";
    return false;
  }

  // Child ends: the line (or -1), stderr, and the console slave kept by the parent.
  int childLine = -1;
  if (options.console && !launch::openScreenPty(consoleMaster_, consoleSlave_)) {
    ADD_FAILURE() << "openpty for the console: " << std::strerror(errno);
    return false;
  }
  switch (options.line) {
    case CallerLine::kSocket: {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        ADD_FAILURE() << "socketpair: " << std::strerror(errno);
        return false;
      }
      lineFd_ = pair[0];
      childLine = pair[1];
      setFlags(lineFd_, true);
      setFlags(childLine, false);
      break;
    }
    case CallerLine::kPty:
      if (!launch::openScreenPty(lineFd_, childLine)) {
        ADD_FAILURE() << "openpty for the line: " << std::strerror(errno);
        return false;
      }
      break;
    case CallerLine::kDevNull:
      childLine = open("/dev/null", O_RDWR | O_CLOEXEC);
      break;
    case CallerLine::kClosed:
      break;
  }
  int childSocket = -1;
  const int socketDescriptor = options.socketDescriptor;
  if (socketDescriptor >= 0) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
      ADD_FAILURE() << "socketpair: " << std::strerror(errno);
      return false;
    }
    // With nothing usable on standard input the socket is the caller's line. Otherwise `lineFd_`
    // already holds the line, and this end is merely kept open so the inherited socket does not
    // read as closed; `pump` never reads it.
    const bool callerOnSocket = options.line == CallerLine::kDevNull || options.line == CallerLine::kClosed;
    (callerOnSocket ? lineFd_ : heldSocketFd_) = pair[0];
    childSocket = pair[1];
    setFlags(pair[0], true);
    setFlags(childSocket, false);
  }
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  stderrFd_ = errPipe[0];
  setFlags(stderrFd_, true);

  launch::DoorLaunch door;
  door.program = path("walltag");
  door.arguments = arguments;
  door.environment = options.environment;
  door.console = options.console ? consoleSlave_ : -1;
  door.line = childLine;
  door.lineIsTerminal = options.line == CallerLine::kPty;
  door.standardError = errPipe[1];
  door.handed = childSocket;
  // The number the socket gets in the door, such as 10, which must match the handle written in the
  // drop file.
  door.handedAs = options.socketDescriptor;
  door.workingDirectory = options.workingDirectory;
  const launch::Launched launched = launch::launchDoor(door);

  // The parent must drop its copies of the child's ends: while it held one, the line or the stderr
  // pipe would never report its end after the door is gone.
  if (childLine >= 0) close(childLine);
  if (childSocket >= 0) close(childSocket);
  close(errPipe[1]);
  if (launched.pid < 0) return fail(launched.error);
  pid_ = launched.pid;
  pidFd_ = launch::openPidFd(pid_);
  return true;
}

bool DoorRun::fail(const std::string& what) {
  ADD_FAILURE() << what;
  return false;
}

bool DoorRun::reap(bool block) {
  // False when nothing was started, true when the exit is already recorded. A process can be
  // waited for only once, so the stored result is kept.
  if (pid_ <= 0 || exited_) return exited_;
  const std::optional<launch::DoorExit> exit = launch::reapDoor(pid_, block);
  if (!exit) return false;
  exited_ = true;
  exitCode_ = exit->code;
  signal_ = exit->signal;
  // A pidfd stays readable after the exit and would make each later `poll` return at once.
  closeFd(pidFd_);
  return true;
}

// Waits once for up to `wait` and handles everything that is ready. False means there is nothing
// more to expect for now: the door has ended and this round brought no bytes, or `poll` itself
// failed.
bool DoorRun::pump(std::chrono::milliseconds wait) {
  enum Source { kConsole, kLine, kStderr, kExit, kSources };
  std::array<pollfd, kSources> fds{};
  // Closed sources are -1, which `poll` ignores and reports with no events, so they need no
  // special case.
  fds[kConsole] = {consoleMaster_, POLLIN, 0};
  fds[kLine] = {lineFd_, POLLIN, 0};
  fds[kStderr] = {stderrFd_, POLLIN, 0};
  fds[kExit] = {pidFd_, POLLIN, 0};
  bool anyOpen = consoleMaster_ >= 0 || lineFd_ >= 0 || stderrFd_ >= 0;
  // Without a pidfd the exit is noticed at the next short poll.
  auto limit = pidFd_ < 0 && !exited_ ? std::min(wait, std::chrono::milliseconds(20)) : wait;
  // With the exit known and every output closed, `poll` would just sleep out the wait.
  if (exited_ && !anyOpen) return false;
  int ready = poll(fds.data(), fds.size(), static_cast<int>(limit.count()));
  if (ready < 0) return errno == EINTR;

  bool gotBytes = false;
  std::array<char, 4096> buffer{};
  // Reads until the descriptor is empty, so one round can take more than the 4096 bytes of the
  // buffer. It takes the descriptor by reference so that closing it also updates the member.
  auto drain = [&](int& fd, auto&& sink) {
    for (;;) {
      ssize_t n = read(fd, buffer.data(), buffer.size());
      if (n > 0) {
        gotBytes = true;
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      closeFd(fd);  // end of file, or EIO from a pty whose slave is gone
      return;
    }
  };
  if (fds[kConsole].revents != 0 && consoleMaster_ >= 0) {
    drain(consoleMaster_, [&](std::string_view bytes) {
      console_.feed(bytes);
      // The emulated terminal's answers to the door's queries go back as if typed on the console.
      std::string answer = console_.takeReplies();
      if (!answer.empty() && consoleMaster_ >= 0) {
        ssize_t ignored = write(consoleMaster_, answer.data(), answer.size());
        (void)ignored;
      }
    });
  }
  if (fds[kLine].revents != 0 && lineFd_ >= 0) {
    drain(lineFd_, [&](std::string_view bytes) {
      received_.append(bytes);
      caller_.feed(bytes);
    });
  }
  if (fds[kStderr].revents != 0 && stderrFd_ >= 0) {
    drain(stderrFd_, [&](std::string_view bytes) { stderr_.append(bytes); });
  }
  // Reaped after the reads, so output that was ready together with the exit is already collected.
  if (!exited_ && (fds[kExit].revents != 0 || pidFd_ < 0)) reap(false);
  return !exited_ || gotBytes;
}

// For a line expected to stay open: bytes left over fail the test. A write may take just a part,
// so the rest is tried again, and `lineFd_` is checked each time because `pump` may have closed
// it.
void DoorRun::send(std::string_view bytes) {
  while (!bytes.empty() && lineFd_ >= 0) {
    ssize_t n = write(lineFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      if (!pump(10ms)) break;  // let the door read while we drain what it writes
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  if (!bytes.empty()) ADD_FAILURE() << "the caller's line took only part of the bytes";
}

// For a door that may leave mid-send: a closed line is reported as false and is not a test
// failure.
bool DoorRun::sendWhileOpen(std::string_view bytes) {
  while (!bytes.empty()) {
    if (lineFd_ < 0) return false;
    // MSG_NOSIGNAL turns a write to a closed socket into EPIPE; the default SIGPIPE would end the
    // test program.
    ssize_t n = ::send(lineFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(lineFd_, bytes.data(), bytes.size());  // a pty master
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      if (!pump(10ms)) return false;
    } else if (!(n < 0 && errno == EINTR)) {
      return false;  // EPIPE, ECONNRESET, EIO: the door's end is gone
    }
  }
  return true;
}

::testing::AssertionResult DoorRun::waitForReceived(std::string_view needle, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Searches everything received since the start, so text that came before this call matches at
  // once. It sees the raw bytes, escape sequences included, not the screen.
  while (received_.find(needle) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !pump(std::min(left, std::chrono::milliseconds(50)))) {
      if (received_.find(needle) != std::string::npos) break;
      return ::testing::AssertionFailure() << "\"" << printable(needle) << "\" not received within "
                                           << timeout.count() << " ms\n" << describe();
    }
  }
  return ::testing::AssertionSuccess();
}

void DoorRun::hangUp() {
  if (lineFd_ < 0) return;
  int type = 0;
  socklen_t length = sizeof type;
  // SO_TYPE can be read only from a socket, so a failure here means the line is a pty master.
  if (getsockopt(lineFd_, SOL_SOCKET, SO_TYPE, &type, &length) == 0) {
    shutdown(lineFd_, SHUT_WR);  // the door reads end of file; what it still writes arrives
  } else {
    closeFd(lineFd_);  // closing a pty master hangs up its slave
  }
}

void DoorRun::sendConsoleKeys(std::string_view bytes) {
  // The keys must go in a single write; a partial one counts as a failure.
  if (consoleMaster_ < 0 || write(consoleMaster_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ADD_FAILURE() << "could not type on the console";
  }
}

bool DoorRun::waitExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) {
    ADD_FAILURE() << "the door was not started";
    return false;
  }
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exited_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid_, SIGKILL);
      reap(true);
      ADD_FAILURE() << "the door did not end within " << timeout.count() << " ms and was killed\n" << describe();
      return false;
    }
    // The result is ignored because `exited_` decides; at most 200 ms pass before the deadline is
    // looked at again.
    pump(std::min(left, std::chrono::milliseconds(200)));
  }
  // Collect what was still on its way; a child the door left behind may hold a pipe open.
  auto drainUntil = std::chrono::steady_clock::now() + 500ms;
  // After the exit `pump` is true while bytes keep coming, so this normally ends at the first
  // quiet 20 ms, and the deadline stops it if they never cease.
  while (std::chrono::steady_clock::now() < drainUntil && pump(20ms)) {
  }
  return true;
}

std::string DoorRun::describe() const {
  std::ostringstream out;
  out << "exit code: " << (exited_ ? std::to_string(exitCode_) : std::string("(running)")) << "\n";
  out << "stderr: \"" << printable(stderr_) << "\"\n";
  // The count covers all bytes, the text the first 2000; escaping can make each of them four
  // characters long.
  out << "caller's line (" << received_.size() << " bytes): \"" << printable(received_.substr(0, 2000)) << "\"\n";
  out << "console:\n" << console_.dump();
  return out.str();
}

}  // namespace e2e
