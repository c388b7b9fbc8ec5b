#include "doorkit/door_sys.h"

#include <cstdint>

#include "doorkit/string_routines.h"
#include "platform/ascii.h"
#include "doorfile/file_lookup.h"
#include "doorfile/text_file.h"

namespace doorkit {

namespace {

constexpr std::string_view kFileName = "DOOR.SYS";
constexpr int kLinesRead = 36;  // lines 1 to 31 of the format, and the handle on line 36

// Blanks inside a figure ("38 400") are dropped before it is converted.
std::int32_t number(const platform::Str255& line) { return textToNumber(removeBlanks(line)); }

std::uint8_t lowByte(std::int32_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

// "COM2:" names port 2 by its fourth character alone, so "COM10:" reads as 1.
// A line shorter than four characters names no port: 0, a local call.
std::int32_t portFromLine(const platform::Str255& line) {
  if (line.size() < 4) return 0;
  return textToNumber(line.view().substr(3, 1));
}

}  // namespace

void readDoorSys(Session& session, const std::string& directory) {
  readDoorSysFile(session, doorfile::lookupPath(directory, kFileName));
}

void readDoorSysFile(Session& session, const std::string& path) {
  // Linux has no deny-write sharing mode; the reader opens read-only.
  doorfile::TextReader reader;
  if (reader.open(path)) {
    session.errorCode = kErrDropFile;
    return;
  }

  // Loaded into a copy, so that nothing half-read ever reaches the record.
  Session loaded = session;
  loaded.dropFile = DropFileFacts{};
  for (int lineNumber = 1; lineNumber <= kLinesRead; ++lineNumber) {
    const platform::Str255 line = reader.readLine();
    switch (lineNumber) {
      case 1: loaded.driver.portNumber = portFromLine(line); break;
      case 2:
        loaded.driver.baudRate = number(line);
        loaded.driver.connectRate = loaded.driver.baudRate;
        break;
      case 4: loaded.caller.nodeNumber = lowByte(number(line)); break;
      case 10:
        loaded.caller.userName = line.view();
        loaded.caller.alias = line.view();
        break;
      case 11: loaded.caller.location = line.view(); break;
      case 12: loaded.caller.homePhone = line.view(); break;
      case 13: loaded.caller.dataPhone = line.view(); break;
      case 15: loaded.caller.securityLevel = number(line); break;
      case 16: loaded.caller.timesOn = number(line); break;
      case 17: loaded.caller.lastCallDate = line.view(); break;
      case 18: loaded.watchdog.timeLeft = number(line); break;  // capped by sessionOpen(), not here
      case 20: loaded.caller.emulation = platform::equalsIgnoringCase(line, "GR") ? kAnsi : kPlain; break;
      case 21: loaded.caller.pageLength = lowByte(number(line)); break;
      case 26: loaded.caller.userRecordNumber = number(line); break;
      case 28: loaded.caller.totalUploads = number(line); break;
      case 29: loaded.caller.totalDownloads = number(line); break;
      case 36: loaded.dropFile.handle = line.view(); break;
      default: break;  // parity, password, minutes left and the rest are not used
    }
  }
  // A read error is no short file: empty lines would make it a local call.
  if (reader.error()) {
    session.errorCode = kErrDropFile;
    return;
  }
  if (loaded.driver.portNumber == 0) loaded.driver.baudRate = 0;  // COM0: is a local call at any rate
  reader.close();
  session = loaded;
}

}  // namespace doorkit
