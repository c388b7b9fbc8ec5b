#pragma once
// The session record: all of the kit's state, one static record for the whole run, in
// named parts. Start values are set by kitStartup(); who else may change each part is
// said beside it.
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

// Indexes into StatusLineState::colours.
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

// The caller, as the drop file tells it. The drop-file readers fill it (all or nothing);
// sessionOpen() sets the name, alias and emulation it is given. Nothing else writes it.
struct Caller {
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
  std::uint8_t nodeNumber = 0;
};

// The program's switches for the kit. The program sets them; the kit only reads them,
// except that sessionOpen() silences the local bell on a remote call and editLine()
// consumes the pre-typed text.
struct KitOptions {
  bool plainColourLock = false;
  char maskCharacter = 0;  // 0 echoes the keys themselves
  bool localBell = false;
  bool idleRelease = false;  // wait between passes of readKey()
  bool localInput = false;
  bool remoteInput = false;
  bool localEcho = false;
  bool remoteOutput = false;
  bool waitForKey = false;
  bool timeAccounting = false;
  std::uint16_t inactivityLimit = 0;  // seconds, 0 = no limit
  std::uint8_t exitCode = 0;
  ShortString<80> preTypedText;
  Str255 allowedCharacters;
};

// The watchdog's clock and figures. Only watchdogPass() and sessionOpen() change them,
// and the low-time handler marks its warning given; the time left starts from the drop
// file.
struct WatchdogState {
  std::int32_t timeLeft = 0;          // seconds, signed
  std::int32_t lastClockReading = 0;  // seconds
  std::int32_t clockReading = 0;
  std::int32_t clockStep = 0;
  std::int32_t inactivityCount = 0;  // seconds since the last key
  bool lowTimeWarned = false;
  bool inactivityBell = false;
  std::uint8_t lastKey = 0;
};

// The sysop's status line. The program chooses the row, the lines shown and the texts;
// status_line alone draws it and remembers what it drew.
struct StatusLineState {
  bool secondLine = false;
  std::array<std::uint8_t, kStatusColourCount> colours{};
  bool monochrome = false;
  bool showNode = false;
  std::uint8_t drawnRow = 0;  // where the line was last drawn; 0 = nowhere
  std::uint8_t gap = 0;       // rows kept blank between the text window and the line
  std::uint8_t row = 0;       // 0 = no status line
  ShortString<25> productName;
  ShortString<8> productVersion;
  ShortString<20> productAuthor;
  ShortString<21> note;
};

// The caller's line and its driver. The drop-file readers and chooseCallerLine() set the
// port and rates, sessionOpen() the rest; the lost-carrier handler marks the line gone.
struct DriverState {
  std::int32_t portNumber = 0;  // 1-based; the driver's port index is this minus 1
  std::int32_t baudRate = 0;    // 0 = local session
  std::int32_t connectRate = 0;
  ShortString<80> identification;
  std::uint8_t fossilLevel = 0;
  std::uint8_t revision = 0;
  bool online = false;
};

// Keys stuffed ahead of the keyboard and the line. The program adds at the tail; readKey()
// takes from the head.
struct KeyRings {
  std::array<std::uint8_t, 256> localRing{};
  std::array<std::uint8_t, 256> remoteRing{};
  std::uint8_t localHead = 0, localTail = 0;  // 8-bit: advancing past 255 wraps
  std::uint8_t remoteHead = 0, remoteTail = 0;
};

// The colours the caller's screen was last given; terminal alone changes them.
struct TerminalState {
  std::uint8_t currentForeground = 0;  // 0..15, +128 while blinking
  std::uint8_t currentBackground = 0;  // 0..7
  bool blink = false;
};

// What kitStartup() found about the machine.
struct Environment {
  ShortString<15> osDescription;
  std::uint16_t desqviewProgram = 0;
  std::uint8_t multitasker = kNoMultitasker;
  bool shareFlag = false;
};

struct Session {
  HookTable hooks;  // the program replaces handlers; the kit calls them
  Caller caller;
  KitOptions options;
  WatchdogState watchdog;
  StatusLineState statusLine;
  DriverState driver;
  KeyRings rings;
  TerminalState terminal;
  Environment environment;
  DropFileFacts dropFile;  // the drop-file readers
  // Every kit operation: the outcome of the latest one, and whether a session is open.
  std::uint8_t errorCode = kErrNone;
  bool open = false;
};

}  // namespace doorkit
