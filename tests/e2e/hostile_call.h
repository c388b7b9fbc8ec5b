#pragma once

// Shared by the hostile-caller and broken-file runs: a working set of door files, the texts
// the caller is shown, the message file's records, and the checks every such run ends with.

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/door_run.h"

namespace e2e::hostile {

inline constexpr int kWidth = 65;
inline constexpr std::size_t kFieldSize = 256;
inline constexpr std::size_t kRecordSize = 6 * kFieldSize;

inline constexpr int kExitClosed = 0;  // through the session close
inline constexpr int kExitPlanned = 255;

inline const std::string kQuestion = "enter an auto message? <no>:";
inline const std::string kInstruction = "enter your message; hit <enter> on a blank line to abort:";
inline const std::string kSaveQuestion = "save this message? <yes>:";
inline const std::string kPause = "...pause...";
inline const std::string kLostCarrier = "* Lost Carrier!";
inline const std::string kTimeUp = "* Daily time limit has been exceeded!";
inline const std::string kPlainRefusal =
    "sorry, but your bbs has indicated that you do not support ansi or avatar.  If";
inline const std::string kHeader = "|11our wall";
inline const std::string kFooter = "|08that's all";
inline const std::string kDisplayName = "automsg.ans";
inline const std::vector<std::string> kTemplate = {"|08----", "|15 ~MSGA~", "|07 ~MSGB~", "|07 ~MSGC~",
                                                   "|08 by ~NAME~ on ~DATE~ at ~TIME~"};

// Telnet IAC SE twice: whatever state a random stream left the line's telnet filter in
// (after IAC, after WILL, inside a subnegotiation), the next byte is data again. Any data
// bytes this yields (FFh, F0h) are keys no prompt takes.
inline constexpr std::string_view kTelnetResync = "\xFF\xF0\xFF\xF0";

struct StoredRecord {
  std::string lineA, lineB, lineC, name, date, time;
};

inline std::string field(std::string_view text) {
  std::string bytes(kFieldSize, '\0');
  bytes[0] = static_cast<char>(text.size());
  bytes.replace(1, text.size(), text);
  return bytes;
}

inline std::string recordBytes(const StoredRecord& r) {
  return field(r.lineA) + field(r.lineB) + field(r.lineC) + field(r.name) + field(r.date) + field(r.time);
}

inline std::string fieldAt(std::string_view record, std::size_t offset) {
  const auto length = static_cast<unsigned char>(record[offset]);
  return std::string(record.substr(offset + 1, length));
}

// Whole records only; a torn tail is reported by the caller's size check.
inline std::vector<StoredRecord> parseRecords(std::string_view bytes) {
  std::vector<StoredRecord> records;
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    const std::string_view r = bytes.substr(at, kRecordSize);
    records.push_back({fieldAt(r, 0), fieldAt(r, 256), fieldAt(r, 512), fieldAt(r, 768), fieldAt(r, 1024),
                       fieldAt(r, 1280)});
  }
  return records;
}

// Only 20h..7Eh, and no longer than the message width.
inline ::testing::AssertionResult isTypedLine(std::string_view line) {
  if (line.size() > static_cast<std::size_t>(kWidth)) {
    return ::testing::AssertionFailure() << "a line of " << line.size() << " characters";
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c > 0x7E) {
      return ::testing::AssertionFailure() << "byte " << static_cast<int>(c) << " at " << i << " of a stored line";
    }
  }
  return ::testing::AssertionSuccess();
}

// A remote caller on COM1 with an ANSI terminal; the time left bounds every run.
inline DoorSys remoteCaller(long secondsLeft = 20) {
  DoorSys doorSys;
  doorSys.comPort = "COM1:";
  doorSys.baud = 38400;
  doorSys.secondsLeft = secondsLeft;
  return doorSys;
}

// The door's files in the run's program directory; returns the drop-file directory.
inline std::string writeDoorFiles(const DoorRun& run, const DoorSys& doorSys, std::string_view data = "") {
  run.writeFile("WALLTAG.CFG",
                configText({run.path(kDisplayName), kHeader, kFooter, std::to_string(kWidth), "TG"}));
  run.writeFile("WALLTAG.TPL", configText(kTemplate));
  run.writeFile("WALLTAG.DAT", data);
  return run.writeDropFile(doorSys);
}

// The test process writes to lines the door may already have closed.
inline void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

// WALLTAG_HOSTILE_SEED repeats a run; otherwise each run takes a fresh seed, printed so
// that a failure can be repeated.
inline std::uint64_t chooseSeed() {
  if (const char* text = std::getenv("WALLTAG_HOSTILE_SEED")) return std::strtoull(text, nullptr, 0);
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) | device();
}

// Each case on its own thread with its own door, so slow cases overlap.
template <typename Case>
void runInParallel(const std::vector<Case>& cases, const std::function<void(const Case&)>& body) {
  std::vector<std::thread> threads;
  threads.reserve(cases.size());
  for (const Case& c : cases) {
    threads.emplace_back([&c, &body] {
      SCOPED_TRACE(c.name);
      body(c);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace e2e::hostile
