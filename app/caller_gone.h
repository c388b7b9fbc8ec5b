#pragma once
// The door's answer to "must the wait give up?" while it waits for the node lock.
#include "doorkit/kit.h"
#include "doorfile/node_lock.h"

namespace walltag {

// True once the caller has gone: the line lost its carrier, or SIGHUP or SIGTERM came,
// which ends a local session too.
class CallerGone final : public doorfile::WaitAbort {
 public:
  explicit CallerGone(doorkit::Kit& kit) : kit_(kit) {}
  bool mustGiveUp() override;

 private:
  doorkit::Kit& kit_;
};

}  // namespace walltag
