#pragma once
// Clocks: a monotonic seconds count for the watchdog, local wall time for stamps.
#include <cstdint>

namespace platform {

struct LocalTime {
  int year = 1980;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole seconds of a monotonic clock; only differences mean anything.
  virtual std::int32_t seconds() = 0;
  // Milliseconds of the same monotonic clock, for deadlines.
  virtual std::int64_t milliseconds() = 0;
  virtual LocalTime localTime() = 0;
  // Sleeps; a hang-up signal (SIGHUP, SIGTERM) ends the sleep at once.
  virtual void sleepMilliseconds(int ms) = 0;
};

class SystemClock final : public Clock {
 public:
  std::int32_t seconds() override;
  std::int64_t milliseconds() override;
  LocalTime localTime() override;
  void sleepMilliseconds(int ms) override;
};

}  // namespace platform
