#pragma once
// This board's time zone: local stamps and UTC seconds, both ways, as the C library's
// TZ gives them.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace walltag {

struct ZonedMoment {
  std::int64_t utc = 0;
  int minutesEast = 0;  // this board's offset from UTC at that moment
};

// A local wall-clock time (DST as the zone rules say) as UTC seconds and its offset.
ZonedMoment utcOfLocal(const platform::LocalTime& when);
platform::LocalTime localOfUtc(std::int64_t utc);
std::int64_t utcNow();

// When a stored record without a tag was written, from its "MM/DD/YY" and "hh:mmA"
// stamp as local time (years 80..99 are 19xx); nothing for a stamp that is no such text.
std::optional<std::int64_t> utcOfStamp(std::string_view date, std::string_view time);

}  // namespace walltag
