#pragma once
// Kit start-up, session open and close, the clock, the time-left text and the
// default event handlers.
#include <cstdint>
#include <string_view>

#include "doorkit/kit.h"

namespace doorkit {

// Gives the record its start values, detects the environment, installs default hooks.
void kitStartup(Kit& kit);
void sessionOpen(Kit& kit, std::int32_t portNumber, std::int32_t baudRate, std::int32_t connectRate,
                 std::string_view userName, std::string_view alias, std::int32_t timeLeft,
                 std::uint8_t emulation, std::uint8_t statusRow);
void sessionOpenFromRecord(Kit& kit, std::uint8_t statusRow);
[[noreturn]] void sessionClose(Kit& kit);
// Waits for caller or local input until the next event at the latest: the clock's next
// whole second while the local screen shows, else the second that brings the next
// warning or timeout. Does not wait at all once the caller is gone.
void waitForInputOrNextEvent(Kit& kit);
// The console's delay, sending queued output first, that ends at once when the caller
// is gone (end of the line, SIGHUP, SIGTERM). A key arriving does not shorten it.
void watchfulDelay(Kit& kit, int milliseconds);
std::int32_t clockSeconds(Kit& kit);
platform::Str255 timeLeftText(std::int32_t timeLeft);

std::uint8_t defaultKeyFilter(Kit& kit, std::uint8_t key);
void defaultLowTimeWarning(Kit& kit);
void defaultCarrierLost(Kit& kit);
void defaultInactivityTimeout(Kit& kit);
void defaultTimeLimitExceeded(Kit& kit);

// Called when a local session opens: the program shows the local screen now.
// Set by the program before the session opens; nullptr does nothing.
using LocalScreenHook = void (*)();
void setLocalScreenHook(LocalScreenHook hook);

}  // namespace doorkit
