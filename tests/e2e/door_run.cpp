#include "tests/e2e/door_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <linux/close_range.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace e2e {
namespace {

constexpr const char* kBinary = WALLTAG_BINARY;
constexpr unsigned short kRows = 25;
constexpr unsigned short kColumns = 80;

void setFlags(int fd, bool nonBlocking) {
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (nonBlocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Opens a pty pair sized like the door's screen.
bool openScreenPty(int& master, int& slave) {
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  setFlags(master, true);
  setFlags(slave, false);
  return true;
}

std::string printable(std::string_view bytes) {
  std::string out;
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
  std::string pattern = "/tmp/walltag-e2e-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  programDir_ = pattern;
  if (symlink(binary.c_str(), path("walltag").c_str()) != 0) {
    ADD_FAILURE() << "symlink to " << binary << ": " << std::strerror(errno);
  }
  console_.setPump([this](std::chrono::milliseconds wait) { return pump(wait); });
  caller_.setPump([this](std::chrono::milliseconds wait) { return pump(wait); });
}

DoorRun::DoorRun(SameDirectoryAs other) : programDir_(other.owner.programDir_), ownsDirectory_(false) {
  console_.setPump([this](std::chrono::milliseconds wait) { return pump(wait); });
  caller_.setPump([this](std::chrono::milliseconds wait) { return pump(wait); });
}

DoorRun::~DoorRun() {
  if (running()) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  closeFd(pidFd_);
  closeParentEnds();
  if (ownsDirectory_ && !programDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(programDir_, ignored);
  }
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
  if (!out) ADD_FAILURE() << "could not write " << path(name);
}

std::optional<std::string> DoorRun::readFile(std::string_view name) const {
  std::ifstream in(path(name), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DoorRun::exists(std::string_view name) const {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path(name), ignored));
}

void DoorRun::makeDirectory(std::string_view name) const {
  std::error_code error;
  std::filesystem::create_directories(path(name), error);
  if (error) ADD_FAILURE() << "could not create " << path(name) << ": " << error.message();
}

std::string DoorRun::writeDropFile(const DoorSys& fields, std::string_view fileName,
                                   std::string_view directory) const {
  makeDirectory(directory);
  writeFile(std::string(directory) + "/" + std::string(fileName), doorSysText(fields));
  return path(directory);
}

bool DoorRun::start(const std::vector<std::string>& arguments, const Options& options) {
  if (pid_ > 0) {
    ADD_FAILURE() << "the door was already started";
    return false;
  }
  const std::string program = path("walltag");

  // Child ends: the line (or -1), stderr, and the console slave kept by the parent.
  int childLine = -1;
  if (options.console && !openScreenPty(consoleMaster_, consoleSlave_)) {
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
      if (!openScreenPty(lineFd_, childLine)) {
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
    const bool callerOnSocket = options.line == CallerLine::kDevNull || options.line == CallerLine::kClosed;
    (callerOnSocket ? lineFd_ : heldSocketFd_) = pair[0];
    childSocket = pair[1];
    setFlags(pair[0], true);
    setFlags(childSocket, false);
  }
  int errPipe[2];
  int execPipe[2];  // reports a failed exec; closed by a successful one
  if (pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(execPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return false;
  }
  stderrFd_ = errPipe[0];
  setFlags(stderrFd_, true);

  // Everything the child needs is built before fork.
  std::map<std::string, std::string> environment = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
  if (options.console) {
    environment["TERM"] = "xterm-256color";
    // ttyname_r: doors may be started from several test threads at once.
    std::array<char, 128> name{};
    if (ttyname_r(consoleSlave_, name.data(), name.size()) != 0) {
      ADD_FAILURE() << "ttyname_r: " << std::strerror(errno);
      return false;
    }
    environment["DOORKIT_CONSOLE"] = name.data();
  }
  for (const auto& [name, value] : options.environment) environment[name] = value;
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : environment) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& entry : argStrings) argv.push_back(entry.data());
  argv.push_back(nullptr);
  const bool lineIsPty = options.line == CallerLine::kPty;
  const bool lineClosed = options.line == CallerLine::kClosed;
  const char* workingDirectory = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
  const int errWrite = errPipe[1];
  int execWrite = execPipe[1];

  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on.
    setsid();
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (lineClosed) {
      close(0);
      close(1);
    } else {
      dup2(childLine, 0);
      dup2(childLine, 1);
      if (lineIsPty) ioctl(0, TIOCSCTTY, 0);
    }
    dup2(errWrite, 2);
    // Descriptors the test process holds stay out of the door.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (childSocket >= 0) {
      // The exec report must not be overwritten by the socket's descriptor.
      if (execWrite == socketDescriptor) execWrite = fcntl(execWrite, F_DUPFD_CLOEXEC, socketDescriptor + 1);
      if (childSocket == socketDescriptor) {
        fcntl(socketDescriptor, F_SETFD, 0);
      } else {
        dup2(childSocket, socketDescriptor);  // the copy is kept across exec
      }
    }
    if (workingDirectory == nullptr || chdir(workingDirectory) == 0) {
      execve(program.c_str(), argv.data(), envp.data());
    }
    int error = errno;
    ssize_t ignored = write(execWrite, &error, sizeof error);
    (void)ignored;
    _exit(127);
  }

  if (childLine >= 0) close(childLine);
  if (childSocket >= 0) close(childSocket);
  close(errWrite);
  close(execWrite);
  int execError = 0;
  ssize_t got;
  do {
    got = read(execPipe[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  close(execPipe[0]);
  if (got > 0) {
    ADD_FAILURE() << "chdir or exec " << program << ": " << std::strerror(execError);
    reap(true);
    return false;
  }
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  return true;
}

bool DoorRun::reap(bool block) {
  if (pid_ <= 0 || exited_) return exited_;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return false;
  exited_ = true;
  if (WIFEXITED(status)) {
    exitCode_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    signal_ = WTERMSIG(status);
    exitCode_ = 128 + signal_;
  }
  closeFd(pidFd_);
  return true;
}

bool DoorRun::pump(std::chrono::milliseconds wait) {
  enum Source { kConsole, kLine, kStderr, kExit, kSources };
  std::array<pollfd, kSources> fds{};
  fds[kConsole] = {consoleMaster_, POLLIN, 0};
  fds[kLine] = {lineFd_, POLLIN, 0};
  fds[kStderr] = {stderrFd_, POLLIN, 0};
  fds[kExit] = {pidFd_, POLLIN, 0};
  bool anyOpen = consoleMaster_ >= 0 || lineFd_ >= 0 || stderrFd_ >= 0;
  // Without a pidfd the exit is noticed at the next short poll.
  auto limit = pidFd_ < 0 && !exited_ ? std::min(wait, std::chrono::milliseconds(20)) : wait;
  if (exited_ && !anyOpen) return false;
  int ready = poll(fds.data(), fds.size(), static_cast<int>(limit.count()));
  if (ready < 0) return errno == EINTR;

  bool gotBytes = false;
  std::array<char, 4096> buffer{};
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
  if (!exited_ && (fds[kExit].revents != 0 || pidFd_ < 0)) reap(false);
  return !exited_ || gotBytes;
}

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

bool DoorRun::sendWhileOpen(std::string_view bytes) {
  while (!bytes.empty()) {
    if (lineFd_ < 0) return false;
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
  if (getsockopt(lineFd_, SOL_SOCKET, SO_TYPE, &type, &length) == 0) {
    shutdown(lineFd_, SHUT_WR);  // the door reads end of file; what it still writes arrives
  } else {
    closeFd(lineFd_);  // closing a pty master hangs up its slave
  }
}

void DoorRun::sendConsoleKeys(std::string_view bytes) {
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
    pump(std::min(left, std::chrono::milliseconds(200)));
  }
  // Collect what was still on its way; a child the door left behind may hold a pipe open.
  auto drainUntil = std::chrono::steady_clock::now() + 500ms;
  while (std::chrono::steady_clock::now() < drainUntil && pump(20ms)) {
  }
  return true;
}

std::string DoorRun::describe() const {
  std::ostringstream out;
  out << "exit code: " << (exited_ ? std::to_string(exitCode_) : std::string("(running)")) << "\n";
  out << "stderr: \"" << printable(stderr_) << "\"\n";
  out << "caller's line (" << received_.size() << " bytes): \"" << printable(received_.substr(0, 2000)) << "\"\n";
  out << "console:\n" << console_.dump();
  return out.str();
}

}  // namespace e2e
