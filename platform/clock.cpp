#include "platform/clock.h"

#include <time.h>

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
  if (ms <= 0) return;
  timespec want{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000};
  while (nanosleep(&want, &want) != 0) {
  }
}

}  // namespace platform
