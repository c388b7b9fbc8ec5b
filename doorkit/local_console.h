#pragma once
// The sysop's local screen on its own, for a door's local phase before the session opens
// and for what the caller must not see. `console` is the kit's (kit.console). Columns and
// rows count from 1 inside the text window.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "doorkit/api.h"
#include "doorkit/kit.h"

namespace doorkit {

DOORKIT_API void localWrite(platform::Console& console, std::string_view text);  // current attribute
DOORKIT_API void localForeground(platform::Console& console, std::uint8_t colour);  // 0..15, blink off
DOORKIT_API void localBackground(platform::Console& console, std::uint8_t colour);  // 0..7
DOORKIT_API void localClearScreen(platform::Console& console);
DOORKIT_API int cursorColumn(const platform::Console& console);
DOORKIT_API int cursorRow(const platform::Console& console);
// A key typed on the local keyboard waits (stuffed keys not counted).
DOORKIT_API bool localKeyWaiting(platform::Console& console);
// Keys from the caller that wait now: on the line and in the remote stuffed-key ring.
DOORKIT_API std::size_t remoteKeysWaiting(Kit& kit);

}  // namespace doorkit
