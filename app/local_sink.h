#pragma once
// The door's start-up texts go to the local console alone through the kit's local sink.
#include "doorkit/local_sink.h"

namespace walltag {

using LocalSink = doorkit::LocalSink;

}  // namespace walltag
