/*
 * Passes screen and keyboard calls straight to the console it is given, and counts the caller's
 * waiting keys from the kit's state.
 */
#include "doorkit/local_console.h"

#include "platform/console.h"
#include "platform/fossil.h"

namespace doorkit {

void localWrite(platform::Console& console, std::string_view text) { console.write(text); }

void localForeground(platform::Console& console, std::uint8_t colour) { console.textColor(colour); }

void localBackground(platform::Console& console, std::uint8_t colour) { console.textBackground(colour); }

void localClearScreen(platform::Console& console) { console.clearScreen(); }

int cursorColumn(const platform::Console& console) { return console.whereX(); }

int cursorRow(const platform::Console& console) { return console.whereY(); }

bool localKeyWaiting(platform::Console& console) { return console.keyPressed(); }

std::size_t remoteKeysWaiting(Kit& kit) {
  const KeyRings& rings = kit.session.rings;
  // The cast keeps the count right after the 8-bit tail wraps: tail 2 and head 254 give -252,
  // which becomes 4. Equal indexes mean an empty ring.
  const auto stuffed = static_cast<std::uint8_t>(rings.remoteTail - rings.remoteHead);
  return (kit.remote() ? kit.fossil.receiveWaiting(kit.portIndex()) : 0) + stuffed;
}

}  // namespace doorkit
