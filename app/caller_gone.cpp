#include "app/caller_gone.h"

#include "platform/fossil.h"

namespace walltag {

bool CallerGone::mustGiveUp() {
  return kit_.remote() && (kit_.fossil.status(kit_.portIndex()) & platform::Fossil::kStatusCarrier) == 0;
}

}  // namespace walltag
