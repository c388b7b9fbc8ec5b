/*
 * Starts a program in a child process with a prepared environment, descriptors and working
 * directory, and later collects its exit. launchDoor builds strings and pointer arrays first,
 * forks, then waits on a pipe until the child has either executed the program or reported an
 * errno. On success the caller owns the pid and must pass it to reapDoor, or a zombie remains.
 * openPidFd lets the end be polled for before reaping.
 */
#include "tests/launch/door_launch.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace launch {
namespace {

constexpr unsigned short kRows = 25;
constexpr unsigned short kColumns = 80;

std::string failure(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

// The link is made without checking its target, so a missing binary shows only at exec. A relative
// path would resolve from the link's own directory, not the caller's.
ProgramDirectory::ProgramDirectory(const std::string& binary, std::string_view prefix)
    : scratch_(prefix), root_(scratch_.root()) {
  if (::symlink(binary.c_str(), program().c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "symlink to " + binary);
  }
}

bool openScreenPty(int& master, int& slave) {
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  return true;
}

Launched launchDoor(const DoorLaunch& launch) {
  // Everything the child needs is built before fork.
  std::map<std::string, std::string> environment = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
  if (launch.console >= 0) {
    environment["TERM"] = "xterm-256color";
    // ttyname_r: doors may be started from several test threads at once.
    std::array<char, 128> name{};
    // ttyname_r returns its error number instead of setting errno.
    if (const int error = ::ttyname_r(launch.console, name.data(), name.size()); error != 0) {
      return {-1, failure("ttyname_r", error)};
    }
    environment["DOORKIT_CONSOLE"] = name.data();
  }
  // Applied last, so the caller's values replace the defaults, TERM and DOORKIT_CONSOLE included.
  for (const auto& [name, value] : launch.environment) environment[name] = value;
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : environment) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers reach into envStrings, which must not grow or change from here until exec.
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {launch.program};
  argStrings.insert(argStrings.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  for (std::string& entry : argStrings) argv.push_back(entry.data());
  argv.push_back(nullptr);
  const char* program = launch.program.c_str();
  const char* workingDirectory = launch.workingDirectory.empty() ? nullptr : launch.workingDirectory.c_str();
  const int line = launch.line;
  const bool lineIsTerminal = launch.lineIsTerminal;
  const int standardError = launch.standardError;
  const int handed = launch.handed;
  const int handedAs = launch.handedAs;

  int execPipe[2];  // reports a failed chdir or exec; closed by a successful exec
  if (::pipe2(execPipe, O_CLOEXEC) != 0) return {-1, failure("pipe", errno)};
  int execWrite = execPipe[1];

  const pid_t pid = ::fork();
  if (pid < 0) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(execPipe[0]);
    ::close(execPipe[1]);
    return {-1, failure("fork", error)};
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::setsid();
    ::signal(SIGPIPE, SIG_DFL);
    // A blocked-signal mask survives both fork and exec, so it is emptied here.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (line < 0) {
      ::close(0);
      ::close(1);
    } else {
      ::dup2(line, 0);
      ::dup2(line, 1);
      // Only a session leader without a controlling terminal can take one, hence setsid earlier.
      if (lineIsTerminal) ::ioctl(0, TIOCSCTTY, 0);
    }
    if (standardError >= 0) ::dup2(standardError, 2);
    // Descriptors the launching process holds stay out of the door.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // Must follow close_range, which would otherwise mark the handed descriptor close-on-exec
    // again. With handedAs 7 and the pipe also on 7, the pipe moves to 8 or higher.
    if (handed >= 0) {
      // The exec report must not be overwritten by the handed descriptor.
      if (execWrite == handedAs) execWrite = ::fcntl(execWrite, F_DUPFD_CLOEXEC, handedAs + 1);
      if (handed == handedAs) {
        ::fcntl(handedAs, F_SETFD, 0);
      } else {
        ::dup2(handed, handedAs);  // the copy is kept across exec
      }
    }
    if (workingDirectory == nullptr || ::chdir(workingDirectory) == 0) ::execve(program, argv.data(), envp.data());
    int error = errno;
    ssize_t ignored = ::write(execWrite, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }

  ::close(execPipe[1]);
  int execError = 0;
  ssize_t got;
  do {
    got = ::read(execPipe[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  ::close(execPipe[0]);
  // End of file (0) means exec closed the last write end, which is why the parent closed its own
  // copy before reading. Bytes mean failure: a missing program sends ENOENT, and the child is
  // reaped here.
  if (got > 0) {
    reapDoor(pid, true);
    return {-1, failure("chdir or exec " + launch.program, execError)};
  }
  return {pid, ""};
}

std::optional<DoorExit> reapDoor(pid_t pid, bool block, rusage* usage) {
  int status = 0;
  pid_t done;
  do {
    done = ::wait4(pid, &status, block ? 0 : WNOHANG, usage);
  } while (done < 0 && errno == EINTR);
  // wait4 gives 0 for a child still running and -1 on error; both become nullopt.
  if (done != pid) return std::nullopt;
  DoorExit exit;
  if (WIFEXITED(status)) {
    exit.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit.signal = WTERMSIG(status);
    // Shell convention: SIGKILL (9) gives 137.
    exit.code = 128 + exit.signal;
  }
  return exit;
}

int openPidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace launch
