#include "app/pause_prompt.h"

#include <string_view>

#include "doorkit/key_input.h"
#include "doorkit/lifecycle.h"
#include "doorkit/terminal.h"
#include "platform/console.h"
#include "platform/fossil.h"

namespace walltag {

namespace {

constexpr std::string_view kFirstColouring = "|15.|14.|07.|08pause|07.|14.|15.";
constexpr std::string_view kSecondColouring = "|08.|07.|14.|15pause|14.|07.|08.";
constexpr std::uint8_t kIndent = 32;    // columns
constexpr std::uint8_t kStepBack = 11;  // the prompt's visible width
constexpr int kFirstWaitMs = 250;
constexpr int kSecondWaitMs = 300;

// The prompt only asks key waiting, so on its own it would animate forever to a
// caller who hung up or ran out of time. Once either is seen, read key runs:
// its watchdog pass ends the session through the kit's handlers.
bool sessionMustEnd(Door& door) {
  doorkit::Kit& kit = door.kit;
  const doorkit::Session& s = kit.session;
  if (s.timeAccounting != 0) {
    const std::int32_t elapsed = doorkit::clockSeconds(kit) - s.lastClockReading;
    if (s.timeLeft - elapsed <= 0) return true;
  }
  return kit.remote() && (kit.fossil.status(kit.portIndex()) & platform::Fossil::kStatusCarrier) == 0;
}

void waitUnlessKey(Door& door) {
  for (int ms : {kFirstWaitMs, kSecondWaitMs}) {
    if (doorkit::keyWaiting(door.kit)) return;
    door.console.delay(ms);
  }
}

}  // namespace

void pausePrompt(Door& door) {
  doorkit::Kit& kit = door.kit;
  doorkit::moveCursor(kit, kIndent, 'r');
  do {
    pipeWrite(door, kFirstColouring);
    doorkit::moveCursor(kit, kStepBack, 'l');
    waitUnlessKey(door);
    pipeWrite(door, kSecondColouring);
    waitUnlessKey(door);
    doorkit::moveCursor(kit, kStepBack, 'l');
  } while (!doorkit::keyWaiting(kit) && !sessionMustEnd(door));
  doorkit::readKey(kit);
  doorkit::writeLines(kit, "", 1);
  while (doorkit::keyWaiting(kit)) doorkit::readKey(kit);
}

}  // namespace walltag
