#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace platform {
namespace {

// The watchdog's seconds come from the coarse clock, read straight from the kernel
// where it can be. Across a second's end, where that clock may still show the second
// before, they must turn with the milliseconds the waits are timed by.
TEST(SystemClockTest, SecondsTurnWithTheMillisecondsAcrossASecondsEnd) {
  SystemClock clock;
  constexpr std::int64_t kBeforeTheEndMs = 40;
  constexpr std::int64_t kAfterTheEndMs = 40;
  const std::int64_t now = clock.milliseconds();
  const std::int64_t end = (now / 1000 + 1) * 1000;
  if (end - now > kBeforeTheEndMs) clock.sleepMilliseconds(static_cast<int>(end - now - kBeforeTheEndMs));
  int readings = 0;
  bool turned = false;
  const std::int32_t first = clock.seconds();
  while (clock.milliseconds() < end + kAfterTheEndMs) {
    const std::int64_t before = clock.milliseconds();
    const std::int32_t seconds = clock.seconds();
    const std::int64_t after = clock.milliseconds();
    ASSERT_GE(seconds, before / 1000) << "at " << before % 1000 << " ms into the second";
    ASSERT_LE(seconds, after / 1000) << "at " << after % 1000 << " ms into the second";
    turned = turned || seconds != first;
    ++readings;
  }
  EXPECT_TRUE(turned);
  EXPECT_GT(readings, 100);
}

}  // namespace
}  // namespace platform
