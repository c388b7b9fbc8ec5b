#include "app/pause_prompt.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "doorkit/idle_wait.h"
#include "doorkit/key_input.h"
#include "doorkit/local_console.h"
#include "doorkit/terminal.h"

namespace walltag {

namespace {

constexpr std::string_view kFirstColouring = "|15.|14.|07.|08pause|07.|14.|15.";
constexpr std::string_view kSecondColouring = "|08.|07.|14.|15pause|14.|07.|08.";
constexpr std::uint8_t kIndent = 32;    // columns
constexpr std::uint8_t kStepBack = 11;  // the prompt's visible width
constexpr int kFirstWaitMs = 250;
constexpr int kSecondWaitMs = 300;

// A hang-up ends the waits at once, and one that is not waited for (the time limit, the
// inactivity limit reached) is not begun, so the cycle runs out and the test below sees it.
void waitUnlessKey(Door& door) {
  for (int ms : {kFirstWaitMs, kSecondWaitMs}) {
    if (doorkit::keyWaiting(door.kit) || doorkit::sessionMustEnd(door.kit)) return;
    doorkit::watchfulDelay(door.kit, ms);
  }
}

// Only the keys already waiting: a caller who streams at full speed would otherwise
// keep the drain, and a processor, busy until the time limit. Local keys come at
// typing speed and are all taken.
void drainWaitingKeys(doorkit::Kit& kit) {
  const doorkit::Session& s = kit.session;
  std::size_t remoteLeft = doorkit::remoteKeysWaiting(kit);
  while (doorkit::keyWaiting(kit)) {
    const bool local = doorkit::localKeyWaiting(kit.console) || s.rings.localHead != s.rings.localTail;
    if (!local) {
      if (remoteLeft == 0) break;
      --remoteLeft;
    }
    doorkit::readKey(kit);
  }
  // A caller who sent the key and hung up is let go through lost carrier, as in any
  // readKey(): its pass finds the carrier gone once the keys are taken.
  if (doorkit::callerGone(kit)) doorkit::readKey(kit);
}

}  // namespace

void pausePrompt(Door& door) {
  doorkit::Kit& kit = door.kit;
  doorkit::moveCursor(kit, kIndent, 'r');
  // Only keyWaiting() is asked, so on its own the prompt would animate forever to a
  // caller who hung up, ran out of time or left without the hang-up reaching the door.
  // Once the next pass would end the session (lost carrier, the time limit, the
  // inactivity limit of every other wait), readKey() runs: its watchdog pass ends the
  // session through the kit's handlers, and the message saved before stays saved.
  do {
    pipeWrite(door, kFirstColouring);
    doorkit::moveCursor(kit, kStepBack, 'l');
    waitUnlessKey(door);
    pipeWrite(door, kSecondColouring);
    waitUnlessKey(door);
    doorkit::moveCursor(kit, kStepBack, 'l');
  } while (!doorkit::keyWaiting(kit) && !doorkit::sessionMustEnd(kit));
  doorkit::readKey(kit);
  doorkit::writeLines(kit, "", 1);
  drainWaitingKeys(kit);
}

}  // namespace walltag
