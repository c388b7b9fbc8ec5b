#include "platform/input_wait.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform {

namespace {

constexpr std::size_t kMaxDescriptors = 4;  // the line and the local keyboard, with room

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

InputWait waitForInput(std::span<const int> descriptors, int timeoutMs) {
  std::array<pollfd, kMaxDescriptors> fds{};
  nfds_t count = 0;
  for (const int fd : descriptors) {
    if (fd < 0 || count == fds.size()) continue;
    fds[count++] = pollfd{fd, POLLIN, 0};
  }
  if (count == 0) return InputWait::kNoDescriptor;

  const std::int64_t deadline = nowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const std::int64_t left = deadline - nowMs();
    if (left <= 0) return InputWait::kTimedOut;
    const int ready = ::poll(count == 0 ? nullptr : fds.data(), count, static_cast<int>(left));
    if (ready < 0) return errno == EINTR ? InputWait::kWoken : InputWait::kTimedOut;
    if (ready == 0) return InputWait::kTimedOut;
    nfds_t kept = 0;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) {
        fds[kept++] = fds[i];
      } else if (hasBytes(fds[i])) {
        return InputWait::kWoken;
      }
    }
    count = kept;  // with none left, poll() below only sleeps out the time
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
  }
}

}  // namespace platform
