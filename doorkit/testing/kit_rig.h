#pragma once
// Tests only: the kit over fakes — a clock that moves only when told, a line that
// records what is sent, an exit that throws — with nothing started yet.
#include "doorkit/kit.h"
#include "doorkit/session.h"
#include "platform/console.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_process.h"
#include "platform/testing/recording_fossil.h"

namespace doorkit::testing {

struct KitRig {
  platform::testing::FakeClock clock;
  platform::Console console{clock};
  platform::testing::RecordingFossil fossil;
  platform::testing::FakeProcess process;
  Session session;
  Kit kit{session, console, fossil, clock, process};
};

}  // namespace doorkit::testing
