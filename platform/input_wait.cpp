#include "platform/input_wait.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/hangup_signal.h"

namespace platform {

namespace {

std::int64_t nowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Readable with bytes waiting. A descriptor at its end reads as ready with none.
bool hasBytes(const pollfd& p) {
  if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  int waiting = 0;
  return ::ioctl(p.fd, FIONREAD, &waiting) != 0 || waiting > 0;
}

}  // namespace

InputWait waitForInput(int line, int keyboard, int timeoutMs) {
  if (line < 0 && keyboard < 0) return InputWait::kNoDescriptor;
  // Slots: the hang-up pipe, the line, the keyboard; a negative fd is ignored by poll().
  std::array<pollfd, 3> fds = {pollfd{hangupDescriptor(), POLLIN, 0}, pollfd{line, POLLIN, 0},
                               pollfd{keyboard, POLLIN, 0}};
  const std::int64_t deadline = nowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const std::int64_t left = deadline - nowMs();
    if (left <= 0) return InputWait::kTimedOut;
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left));
    if (ready < 0) return errno == EINTR ? InputWait::kWoken : InputWait::kTimedOut;
    if (ready == 0) return InputWait::kTimedOut;
    if (fds[0].revents != 0 || fds[1].revents != 0) return InputWait::kWoken;
    if (fds[2].revents != 0) {
      if (hasBytes(fds[2])) return InputWait::kWoken;
      fds[2].fd = -1;  // a dead keyboard: only the line and the signals are left to wake us
    }
    for (pollfd& p : fds) p.revents = 0;
  }
}

}  // namespace platform
