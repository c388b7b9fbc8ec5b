#pragma once
// The clock the caller's time is charged by, and the time-left text.
#include <cstdint>

#include "doorkit/kit.h"

namespace doorkit {

std::int32_t clockSeconds(Kit& kit);
platform::Str255 timeLeftText(std::int32_t timeLeft);

}  // namespace doorkit
