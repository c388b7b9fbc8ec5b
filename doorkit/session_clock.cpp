#include "doorkit/session_clock.h"

#include "doorkit/string_routines.h"
#include "platform/clock.h"

namespace doorkit {

// Monotonic whole seconds: a wall-clock jump (a leap day, daylight saving, a
// clock adjustment) would charge or refund a caller hours.
std::int32_t clockSeconds(Kit& kit) { return kit.clock.seconds(); }

platform::Str255 timeLeftText(std::int32_t timeLeft) {
  // 64 bits, so that the most negative figure has a magnitude.
  const std::int64_t value = timeLeft;
  const std::int64_t magnitude = value < 0 ? -value : value;
  platform::Str255 text(value < 0 ? "-" : "");
  text.append(twoDigitText(static_cast<std::int32_t>(magnitude / 3600)));
  text.append(":");
  text.append(twoDigitText(static_cast<std::int32_t>(magnitude % 3600 / 60)));
  text.append(":");
  text.append(twoDigitText(static_cast<std::int32_t>(magnitude % 60)));
  return text;
}

}  // namespace doorkit
