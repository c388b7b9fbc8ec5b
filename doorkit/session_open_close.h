#pragma once
// Session open and close: the caller's values into the record, the driver or the local
// screen started, and at the close the driver released and the program ended.
#include <cstdint>
#include <string_view>

#include "doorkit/api.h"
#include "doorkit/kit.h"

namespace doorkit {

DOORKIT_API void sessionOpen(Kit& kit, std::int32_t portNumber, std::int32_t baudRate, std::int32_t connectRate,
                 std::string_view userName, std::string_view alias, std::int32_t timeLeft,
                 std::uint8_t emulation, std::uint8_t statusRow);
DOORKIT_API void sessionOpenFromRecord(Kit& kit, std::uint8_t statusRow);
[[noreturn]] DOORKIT_API void sessionClose(Kit& kit);

// Called when a local session opens: the program shows the local screen now.
// Set by the program before the session opens; nullptr does nothing.
using LocalScreenHook = void (*)();
DOORKIT_API void setLocalScreenHook(LocalScreenHook hook);

}  // namespace doorkit
