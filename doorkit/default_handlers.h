#pragma once
// The kit's own event handlers, installed by kitStartup(): the key passes unchanged,
// the low-time warning, and the three endings, each of which closes the session.
#include <cstdint>

#include "doorkit/kit.h"

namespace doorkit {

std::uint8_t defaultKeyFilter(Kit& kit, std::uint8_t key);
void defaultLowTimeWarning(Kit& kit);
void defaultCarrierLost(Kit& kit);
void defaultInactivityTimeout(Kit& kit);
void defaultTimeLimitExceeded(Kit& kit);

}  // namespace doorkit
