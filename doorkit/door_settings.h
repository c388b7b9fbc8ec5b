#pragma once
// What a door sets in the kit, and the caller's facts it reads. Set these after startKit()
// (or openDoor()) and before the event that uses them; the record's other parts are the
// kit's own.
#include <cstdint>
#include <string_view>

#include "doorkit/api.h"
#include "doorkit/kit.h"

namespace doorkit {

// The replaceable event procedures. Take the table, change the entries you replace (keep
// the old ones to call them from yours), give it back. A null entry does nothing, a null
// key filter passes the key.
DOORKIT_API HookTable hooks(const Kit& kit);
DOORKIT_API void setHooks(Kit& kit, const HookTable& table);

// The watchdog: idle seconds before the inactivity timeout (0: none; 180 from the start-up).
DOORKIT_API void setInactivityLimit(Kit& kit, std::uint16_t seconds);
// The exit code of sessionClose() (0 from the start-up).
DOORKIT_API void setExitCode(Kit& kit, std::uint8_t code);

// The sysop's status line: the product line above it (row 24 when the status row is 25),
// cut to 25, 8, 20 and 21 characters; a version of "0.00" shows none.
struct StatusTexts {
  std::string_view productName;
  std::string_view productVersion;
  std::string_view productAuthor;
  std::string_view note;
};
DOORKIT_API void setStatusTexts(Kit& kit, const StatusTexts& texts);
DOORKIT_API void showProductLine(Kit& kit, bool shown);
DOORKIT_API void showNodeNumber(Kit& kit, bool shown);

// The caller, as the drop file tells it.
inline std::string_view callerName(const Kit& kit) { return kit.session.caller.userName.view(); }
// The handle (DOOR.SYS line 36, DOOR32.SYS line 7); empty when the drop file gives none.
inline std::string_view callerHandle(const Kit& kit) { return kit.session.dropFile.handle.view(); }
inline std::int32_t secondsLeft(const Kit& kit) { return kit.session.watchdog.timeLeft; }
inline std::int32_t minutesLeft(const Kit& kit) { return kit.session.watchdog.timeLeft / 60; }
inline std::uint8_t emulation(const Kit& kit) { return kit.session.caller.emulation; }
inline std::uint8_t nodeNumber(const Kit& kit) { return kit.session.caller.nodeNumber; }
inline bool isRemote(const Kit& kit) { return kit.remote(); }
// The outcome of the latest kit operation (ErrorCode).
inline std::uint8_t errorCode(const Kit& kit) { return kit.session.errorCode; }

}  // namespace doorkit
