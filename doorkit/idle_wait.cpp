#include "doorkit/idle_wait.h"

#include <algorithm>
#include <cstdint>

#include "doorkit/key_input.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fossil.h"
#include "platform/input_wait.h"

namespace doorkit {

namespace {

constexpr std::int64_t kMsPerSecond = 1000;
// An unwatched wait with no timer in sight still wakes this often (seconds); well inside
// poll()'s int milliseconds.
constexpr std::int64_t kLongestIdleSeconds = 3600;

// A shown screen's figures move once a second, so the wait ends with the clock's next
// whole second. Unwatched, nothing shows them: the wait lasts until the clock reaches the
// second whose charge brings the next warning or timeout, and that pass then waits to its
// next second as always, so every event comes at the moment it came with a screen.
int idleWaitMs(Kit& kit) {
  const std::int64_t now = kit.clock.milliseconds();
  const std::int64_t untilNextSecond = kMsPerSecond - now % kMsPerSecond;
  if (kit.console.host() != nullptr) return static_cast<int>(untilNextSecond);
  const std::int64_t seconds = std::min(secondsToWatchdogEvent(kit.session), kLongestIdleSeconds);
  if (seconds <= 1) return static_cast<int>(untilNextSecond);
  const std::int64_t lastCharge = kit.session.watchdog.lastClockReading;
  const std::int64_t wakeAt = (lastCharge + seconds) * kMsPerSecond;
  return static_cast<int>(std::max(wakeAt - now, untilNextSecond));
}

}  // namespace

void waitForInputOrNextEvent(Kit& kit) {
  kit.fossil.drain();
  kit.console.present();
  if (kit.fossil.hangupSignalled()) return;  // the pass's carrier step ends the session now
  if (kit.remote()) {
    // Asking the line reads what came in: a key read into the driver here no longer wakes
    // the wait below, so it is taken by the next pass instead.
    const std::uint16_t status = kit.fossil.status(kit.portIndex());
    if ((status & platform::Fossil::kStatusCarrier) == 0 || (status & platform::Fossil::kStatusReceiveReady) != 0)
      return;
  }
  const int line = kit.remote() ? kit.fossil.inputDescriptor() : -1;
  const int keyboard = kit.console.host() != nullptr ? kit.console.host()->inputDescriptor() : -1;
  const int waitMs = idleWaitMs(kit);
  if (platform::waitForInput(line, keyboard, waitMs) == platform::InputWait::kNoDescriptor)
    kit.clock.sleepMilliseconds(waitMs);
}

void watchfulDelay(Kit& kit, int milliseconds) {
  kit.fossil.drain();
  kit.console.present();
  const std::int64_t end = kit.clock.milliseconds() + milliseconds;
  for (;;) {
    if (kit.fossil.hangupSignalled()) return;
    // Reads what came in: a caller's end of file shows here as lost carrier.
    const std::uint16_t status = kit.remote() ? kit.fossil.status(kit.portIndex()) : 0;
    if (kit.remote() && (status & platform::Fossil::kStatusCarrier) == 0) return;
    const std::int64_t left = end - kit.clock.milliseconds();
    if (left <= 0) return;
    // While a caller's key waits unread, the line stays readable: from then on only a
    // signal can end the wait early.
    const bool keyUnread = (status & platform::Fossil::kStatusReceiveReady) != 0;
    const int line = kit.remote() && !keyUnread ? kit.fossil.inputDescriptor() : -1;
    if (platform::waitForInput(line, -1, static_cast<int>(left)) == platform::InputWait::kNoDescriptor)
      kit.clock.sleepMilliseconds(static_cast<int>(left));
  }
}

}  // namespace doorkit
