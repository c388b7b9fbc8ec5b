#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

#include "platform/hangup_signal.h"

namespace platform {

namespace {
timespec monotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}
}  // namespace

std::int32_t SystemClock::seconds() { return static_cast<std::int32_t>(monotonicNow().tv_sec); }

std::int64_t SystemClock::milliseconds() {
  const timespec ts = monotonicNow();
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

LocalTime SystemClock::localTime() {
  const time_t now = time(nullptr);
  tm parts{};
  localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

void SystemClock::sleepMilliseconds(int ms) {
  if (ms <= 0 || hangupSignalled()) return;
  const std::int64_t deadline = milliseconds() + ms;
  for (;;) {
    const std::int64_t left = deadline - milliseconds();
    if (left <= 0) return;
    // With no hang-up pipe yet, poll() on -1 only sleeps.
    pollfd hangup{hangupDescriptor(), POLLIN, 0};
    const int ready = ::poll(&hangup, 1, static_cast<int>(left));
    if (ready > 0 || hangupSignalled()) return;
    if (ready < 0 && errno != EINTR) return;
  }
}

}  // namespace platform
