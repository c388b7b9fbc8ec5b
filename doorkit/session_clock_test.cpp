/*
 * Checks that charged time follows elapsed seconds, not the wall clock, and that the time-left
 * text copes with negative and very large figures.
 */
#include "doorkit/session_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "doorkit/testing/started_kit_rig.h"
#include "platform/testing/fake_clock.h"

namespace doorkit {
namespace {

using SessionClockTest = testing::StartedKit;

TEST_F(SessionClockTest, ClockIsMonotonicAcrossWallClockJumps) {
  clock.local = {2024, 2, 28, 23, 59, 58};
  const std::int32_t before = clockSeconds(kit);
  // The wall clock crosses a leap day and is then set back an hour; 5 seconds pass.
  clock.local = {2024, 3, 1, 0, 0, 3};
  clock.local = {2024, 2, 29, 23, 0, 3};
  // Only this moves the monotonic clock; the assignments to the local date above must not count.
  clock.advanceSeconds(5);
  EXPECT_EQ(clockSeconds(kit) - before, 5);
}

TEST(TimeLeftTextTest, Forms) {
  const struct {
    std::int32_t seconds;
    const char* text;
  } cases[] = {
      {3725, "01:02:05"},
      {0, "00:00:00"},
      {-5, "-00:00:05"},
      {59, "00:00:59"},
      {59999, "16:39:59"},
      {-3725, "-01:02:05"},
      {360000, "100:00:00"},
      {std::numeric_limits<std::int32_t>::min(), "-596523:14:08"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    // Hours are not cut to two digits: 360000 / 3600 gives "100". The minimum has magnitude
    // 2147483648, which is 596523 hours and 848 seconds, hence 14:08.
    EXPECT_EQ(timeLeftText(c.seconds).str(), c.text);
  }
}

}  // namespace
}  // namespace doorkit
