#pragma once
// The kit's own event handlers, installed by kitStartup(): the key passes unchanged,
// the low-time warning, and the three endings, each of which closes the session.
#include <cstdint>

#include "doorkit/api.h"
#include "doorkit/kit.h"

namespace doorkit {

DOORKIT_API std::uint8_t defaultKeyFilter(Kit& kit, std::uint8_t key);
DOORKIT_API void defaultLowTimeWarning(Kit& kit);
DOORKIT_API void defaultCarrierLost(Kit& kit);
DOORKIT_API void defaultInactivityTimeout(Kit& kit);
DOORKIT_API void defaultTimeLimitExceeded(Kit& kit);

}  // namespace doorkit
