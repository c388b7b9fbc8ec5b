#pragma once
// The session record: all of the kit's state, one static record for the whole run.
// Fields follow the kit's declaration order; start values are set by kitStartup().
#include <array>
#include <cstdint>

#include "platform/short_string.h"

namespace doorkit {

struct Kit;

using platform::ShortString;
using platform::Str255;

using KeyFilter = std::uint8_t (*)(Kit& kit, std::uint8_t key);
using EventHook = void (*)(Kit& kit);

// The replaceable event procedures, in slot order.
struct HookTable {
  KeyFilter localKeyFilter = nullptr;
  KeyFilter remoteKeyFilter = nullptr;
  EventHook lowTimeWarning = nullptr;
  EventHook carrierLost = nullptr;
  EventHook inactivityTimeout = nullptr;
  EventHook timeLimitExceeded = nullptr;
  EventHook exitHook = nullptr;
  EventHook openHook = nullptr;
};

// Outcome of the latest kit operation.
enum ErrorCode : std::uint8_t {
  kErrNone = 0,
  kErrNoSession = 1,
  kErrNoDriver = 2,
  kErrDropFile = 9,
  kErrNeedsAnsi = 10,
  kErrBadDirection = 11,
};

enum Emulation : std::uint8_t { kPlain = 0, kAnsi = 1, kAvatar = 2 };
enum Multitasker : std::uint8_t { kNoMultitasker = 0, kDesqview = 1, kOs2 = 2, kWindows = 3 };

// Indexes into Session::statusColours.
enum StatusColour : std::uint8_t {
  kColRowFill, kColLabels, kColTimeLeft, kColTimeGone, kColIdle, kColIdleWarning, kColNode,
  kColUserName, kColAlias, kColLineFigure, kColMultitasker, kColEmulation, kColSecondLine,
  kStatusColourCount
};
inline constexpr std::array<std::uint8_t, kStatusColourCount> kColourStatusColours = {
    0x1B, 0x19, 0x1B, 0x1C, 0x1B, 0x9A, 0x19, 0x1E, 0x1F, 0x19, 0x19, 0x19, 0x1B};
inline constexpr std::uint8_t kMonochromeStatusColour = 0x70;

// What the drop file said about the call beyond the record's own fields: which file it
// was, how the BBS passes the line (DOOR32.SYS lines 1 and 2) and the caller's handle.
enum class DropFileKind : std::uint8_t { kDoorSys, kDoor32Sys };
inline constexpr std::int32_t kNoCommValue = -1;  // DOOR.SYS names neither
struct DropFileFacts {
  DropFileKind kind = DropFileKind::kDoorSys;
  std::int32_t commType = kNoCommValue;    // 0 local, 1 serial, 2 telnet
  std::int32_t commHandle = kNoCommValue;  // the socket or comm handle; -1 passes none
  ShortString<35> handle;                  // DOOR.SYS line 36, DOOR32.SYS line 7; may be empty
};

struct Session {
  HookTable hooks;
  ShortString<35> userName;
  ShortString<35> alias;
  ShortString<30> location;
  ShortString<8> lastCallDate;
  ShortString<15> homePhone;
  ShortString<15> dataPhone;
  std::int32_t userRecordNumber = 0;
  std::int32_t securityLevel = 0;
  std::int32_t totalUploads = 0;
  std::int32_t totalDownloads = 0;
  std::int32_t timesOn = 0;
  std::uint8_t pageLength = 0;
  std::uint8_t emulation = kPlain;
  std::int32_t timeLeft = 0;          // seconds, signed
  std::int32_t lastClockReading = 0;  // seconds
  std::int32_t clockReading = 0;
  std::int32_t clockStep = 0;
  std::int32_t inactivityCount = 0;   // seconds since the last key
  ShortString<15> osDescription;
  std::uint16_t desqviewProgram = 0;
  std::uint8_t multitasker = kNoMultitasker;
  std::uint8_t shareFlag = 0;
  std::uint8_t currentForeground = 0;  // 0..15, +128 while blinking
  std::uint8_t currentBackground = 0;  // 0..7
  std::uint8_t plainColourLock = 0;
  char maskCharacter = 0;
  std::uint8_t secondStatusLine = 0;
  std::array<std::uint8_t, kStatusColourCount> statusColours{};
  std::uint8_t monochrome = 0;
  std::uint8_t localBell = 0;
  std::uint8_t idleRelease = 0;
  std::uint8_t showNode = 0;
  std::uint8_t localInput = 0;
  std::uint8_t remoteInput = 0;
  std::uint8_t localEcho = 0;
  std::uint8_t remoteOutput = 0;
  std::uint8_t blink = 0;
  std::uint8_t waitForKey = 0;
  std::uint8_t timeAccounting = 0;
  std::uint16_t inactivityLimit = 0;  // seconds, 0 = no limit
  std::uint8_t lowTimeWarned = 0;
  std::uint8_t inactivityBell = 0;
  std::uint8_t nodeNumber = 0;
  std::uint8_t drawnStatusRow = 0;  // 0 = none
  std::uint8_t statusGap = 0;
  std::uint8_t statusRow = 0;  // 0 = no status line
  std::uint8_t exitCode = 0;
  ShortString<80> preTypedText;
  Str255 allowedCharacters;
  std::uint8_t errorCode = kErrNone;
  std::uint8_t sessionOpen = 0;
  std::int32_t portNumber = 0;  // 1-based; the driver's port index is this minus 1
  std::int32_t baudRate = 0;    // 0 = local session
  std::int32_t connectRate = 0;
  ShortString<80> driverIdentification;
  std::uint8_t fossilLevel = 0;
  std::uint8_t driverRevision = 0;
  std::uint8_t online = 0;
  ShortString<25> productName;
  ShortString<8> productVersion;
  ShortString<20> productAuthor;
  ShortString<21> statusNote;
  std::uint8_t lastKey = 0;
  std::array<std::uint8_t, 256> localRing{};
  std::array<std::uint8_t, 256> remoteRing{};
  std::uint8_t localHead = 0, localTail = 0;  // 8-bit: advancing past 255 wraps
  std::uint8_t remoteHead = 0, remoteTail = 0;
  DropFileFacts dropFile;  // Linux addition, filled by the drop-file readers
};

}  // namespace doorkit
