#include "doorkit/door32_sys.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "doorkit/string_routines.h"
#include "platform/ascii.h"
#include "doorfile/text_file.h"

namespace doorkit {

namespace {

constexpr int kLinesRead = 11;
constexpr std::int32_t kSecondsPerMinute = 60;
// Far above any time limit, and small enough that seconds stay inside 32 bits.
constexpr std::int32_t kMaxMinutes = 1'000'000;
// WWIV writes seconds on line 9, not minutes; its name leads line 4.
constexpr std::string_view kSecondsBbs = "WWIV";

// DOOR32.SYS emulation number to the kit's; any other number is plain.
constexpr std::array<std::uint8_t, 5> kEmulations = {kPlain, kAnsi, kAvatar, kAnsi, kAnsi};

std::int32_t number(const platform::Str255& line) { return textToNumber(removeBlanks(line)); }

// Keeps the low eight bits: 257 gives 1, and -1 gives 255.
std::uint8_t lowByte(std::int32_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

// Only the leading characters count, in either case, so a version after the name does no harm; an
// empty or shorter name does not match.
bool writesSeconds(const platform::Str255& bbsName) {
  return platform::equalsIgnoringCase(bbsName.view().substr(0, kSecondsBbs.size()), kSecondsBbs);
}

// The range is tested before the table is indexed: 3 gives kAnsi, while -1 and 5 give kPlain.
std::uint8_t emulationFrom(std::int32_t value) {
  if (value < 0 || value >= static_cast<std::int32_t>(kEmulations.size())) return kPlain;
  return kEmulations[static_cast<std::size_t>(value)];
}

}  // namespace

// A connect rate of 0 or less falls back to kNominalRate, because a port with baud rate 0 is run
// as a local call.
void makeRemote(Session& session) {
  session.driver.portNumber = 1;
  session.driver.baudRate = session.driver.connectRate > 0 ? session.driver.connectRate : kNominalRate;
}

void readDoor32Sys(Session& session, const std::string& path) {
  doorfile::TextReader reader;
  if (reader.open(path)) {
    session.errorCode = kErrDropFile;
    return;
  }

  // Loaded into a copy, so that nothing half-read ever reaches the record.
  Session loaded = session;
  // Facts from an earlier drop file are dropped, while record fields that this format does not set
  // keep their values.
  loaded.dropFile = DropFileFacts{};
  loaded.dropFile.kind = DropFileKind::kDoor32Sys;
  std::int32_t timeLeft = 0;
  bool seconds = false;
  for (int lineNumber = 1; lineNumber <= kLinesRead; ++lineNumber) {
    const platform::Str255 line = reader.readLine();
    switch (lineNumber) {
      case 1: loaded.dropFile.commType = number(line); break;
      case 2: loaded.dropFile.commHandle = number(line); break;
      case 3: loaded.driver.connectRate = number(line); break;
      case 4: seconds = writesSeconds(line); break;
      case 5: loaded.caller.userRecordNumber = number(line); break;
      case 6:
        loaded.caller.userName = line.view();
        loaded.caller.alias = line.view();
        break;
      case 7: loaded.dropFile.handle = line.view(); break;
      case 8: loaded.caller.securityLevel = number(line); break;
      case 9: timeLeft = number(line); break;
      case 10: loaded.caller.emulation = emulationFrom(number(line)); break;
      case 11: loaded.caller.nodeNumber = lowByte(number(line)); break;
      default: break;
    }
  }
  if (reader.error()) {
    session.errorCode = kErrDropFile;
    return;
  }
  reader.close();

  // Minutes are clamped before the multiplication, which could otherwise overflow: 30 becomes
  // 1800, and 2,000,000 becomes 60,000,000. Seconds are taken as they stand.
  loaded.watchdog.timeLeft = seconds ? timeLeft
                            : std::clamp(timeLeft, -kMaxMinutes, kMaxMinutes) * kSecondsPerMinute;
  // connectRate stays as read, so chooseCallerLine() can still make the call remote at that rate.
  if (loaded.dropFile.commType == kCommLocal) {
    loaded.driver.portNumber = 0;
    loaded.driver.baudRate = 0;
  } else {
    makeRemote(loaded);
  }
  session = loaded;
}

}  // namespace doorkit
