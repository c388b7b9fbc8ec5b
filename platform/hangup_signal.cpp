#include "platform/hangup_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t signalled = 0;
int pipeEnds[2] = {-1, -1};

void onHangupSignal(int) {
  const int saved = errno;
  signalled = 1;
  if (pipeEnds[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);  // full pipe: already awake
  }
  errno = saved;
}

// Out of the way of the low numbers a BBS hands the door its line on (a drop file
// names one): the pipe must never pass for the caller's socket.
constexpr int kFirstPipeDescriptor = 256;

int movedHigh(int fd) {
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstPipeDescriptor);
  if (high < 0) return fd;
  ::close(fd);
  return high;
}

}  // namespace

void installHangupSignals() {
  if (pipeEnds[0] < 0) {
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) == 0) {
      pipeEnds[0] = movedHigh(pipeEnds[0]);
      pipeEnds[1] = movedHigh(pipeEnds[1]);
    } else {
      pipeEnds[0] = pipeEnds[1] = -1;
    }
  }
  // SA_RESTART: a hang-up must not break a file write half-way; the waits see the pipe.
  struct sigaction hangup{};
  hangup.sa_handler = &onHangupSignal;
  sigemptyset(&hangup.sa_mask);
  hangup.sa_flags = SA_RESTART;
  ::sigaction(SIGHUP, &hangup, nullptr);
  ::sigaction(SIGTERM, &hangup, nullptr);
}

bool hangupSignalled() { return signalled != 0; }

int hangupDescriptor() { return pipeEnds[0]; }

}  // namespace platform
