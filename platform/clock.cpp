#include "platform/clock.h"

#include <dlfcn.h>
#include <poll.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>

#include "platform/hangup_signal.h"

namespace platform {

namespace {

constexpr long kNsPerSecond = 1'000'000'000;
// How far the coarse clock may lag the fine one: the kernel stamps it once a tick
// (10 ms at the slowest tick rate), and this leaves room for a late tick.
constexpr long kCoarseLagNs = 20'000'000;

using ClockRead = int (*)(clockid_t, timespec*);

// The kernel's own clock_gettime() in the vDSO (vdso(7)): libc's wrapper around it
// costs a third of a coarse read, and the watchdog reads once a key under a flood.
// Where there is none to find (valgrind), libc's.
ClockRead findClockRead() {
  void* vdso = dlopen("linux-vdso.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (vdso != nullptr) {
    for (const char* name : {"__vdso_clock_gettime", "__kernel_clock_gettime"}) {
      if (void* entry = dlsym(vdso, name)) return reinterpret_cast<ClockRead>(entry);
    }
  }
  return &::clock_gettime;
}

// The first read finds the entry and keeps it for the rest: no guard on every read,
// and no order among static initialisers to depend on.
int firstClockRead(clockid_t clock, timespec* ts);
std::atomic<ClockRead> clockRead{&firstClockRead};
int firstClockRead(clockid_t clock, timespec* ts) {
  const ClockRead found = findClockRead();
  clockRead.store(found, std::memory_order_relaxed);
  return found(clock, ts);
}

timespec monotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}

}  // namespace

// The watchdog reads this on every pass, once per key under a flood, and a second is
// its unit: the coarse clock, the kernel's stamp of its last tick, costs a fraction of
// the fine one. Near the end of a second, where the stamp may still show the second
// before, the fine clock decides, so the second turns at the same moment as by
// milliseconds(), which the waits for the next second are timed with.
std::int32_t SystemClock::seconds() {
  timespec coarse{};
  clockRead.load(std::memory_order_relaxed)(CLOCK_MONOTONIC_COARSE, &coarse);
  if (coarse.tv_nsec < kNsPerSecond - kCoarseLagNs) return static_cast<std::int32_t>(coarse.tv_sec);
  return static_cast<std::int32_t>(monotonicNow().tv_sec);
}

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
