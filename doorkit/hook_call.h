#pragma once
// Calling a replaceable event procedure: an empty slot does nothing, and an empty
// key filter lets the key through as it is.
#include <cstdint>

#include "doorkit/kit.h"

namespace doorkit {

inline void callHook(Kit& kit, EventHook hook) {
  if (hook != nullptr) hook(kit);
}

inline std::uint8_t filterKey(Kit& kit, KeyFilter filter, std::uint8_t key) {
  return filter != nullptr ? filter(kit, key) : key;
}

}  // namespace doorkit
