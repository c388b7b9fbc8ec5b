#pragma once
// The door's answer to "must the wait give up?" while it waits for the node lock.
#include "doorkit/kit.h"
#include "platform/node_lock.h"

namespace walltag {

// True once the caller's line has lost its carrier: a hang-up, or SIGHUP or SIGTERM,
// which the line counts as lost carrier. A local call has no line to lose.
class CallerGone final : public platform::WaitAbort {
 public:
  explicit CallerGone(doorkit::Kit& kit) : kit_(kit) {}
  bool mustGiveUp() override;

 private:
  doorkit::Kit& kit_;
};

}  // namespace walltag
