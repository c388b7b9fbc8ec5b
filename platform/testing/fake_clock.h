#pragma once
// A clock that moves only when told to, or when slept on.
#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace platform::testing {

class FakeClock final : public Clock {
 public:
  std::int32_t seconds() override { return static_cast<std::int32_t>(nowMs / 1000); }
  std::int64_t milliseconds() override { return nowMs; }
  LocalTime localTime() override { return local; }
  void sleepMilliseconds(int ms) override {
    if (onSleep) onSleep(ms);
    nowMs += ms;
    sleptMs += ms;
  }
  void advanceSeconds(int s) { nowMs += static_cast<std::int64_t>(s) * 1000; }

  std::int64_t nowMs = 1'000'000;
  std::int64_t sleptMs = 0;
  LocalTime local{};
  std::function<void(int)> onSleep;  // sees the world as each sleep begins
};

}  // namespace platform::testing
