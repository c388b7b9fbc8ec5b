#pragma once
// The clock the caller's time is charged by, and the time-left text.
#include <cstdint>

#include "doorkit/api.h"
#include "doorkit/kit.h"

namespace doorkit {

DOORKIT_API std::int32_t clockSeconds(Kit& kit);
DOORKIT_API platform::Str255 timeLeftText(std::int32_t timeLeft);

}  // namespace doorkit
