#pragma once

// Shared by the hostile-caller and broken-file runs: a working set of door files, the checks
// every such run ends with, and the seeds.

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
#include "tests/e2e/door_texts.h"
#include "tests/e2e/record_codec.h"

namespace e2e::hostile {

inline constexpr int kWidth = 65;

inline constexpr int kExitClosed = 0;  // through the session close
inline constexpr int kExitPlanned = 255;

inline const std::string kHeader = "|11our wall";
inline const std::string kFooter = "|08that's all";
inline const std::string kDisplayName = "automsg.ans";
inline const std::vector<std::string> kTemplate = {"|08----", "|15 ~MSGA~", "|07 ~MSGB~", "|07 ~MSGC~",
                                                   "|08 by ~NAME~ on ~DATE~ at ~TIME~"};

// Telnet IAC SE twice: whatever state a random stream left the line's telnet filter in
// (after IAC, after WILL, inside a subnegotiation), the next byte is data again. Any data
// bytes this yields (FFh, F0h) are keys no prompt takes.
inline constexpr std::string_view kTelnetResync = "\xFF\xF0\xFF\xF0";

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


// Where a remote caller's run can be brought to wait.
enum class Where { kFirstQuestion, kLineEditor, kPause };

// Brings a remote caller's run to the wait; false when the door never got there.
inline ::testing::AssertionResult reach(DoorRun& run, Where where) {
  auto shown = run.caller().waitForText(kQuestion, kDoorTimeout);
  if (!shown || where == Where::kFirstQuestion) return shown;
  if (where == Where::kPause) {
    run.send("n");
    return run.caller().waitForText(kPause, kDoorTimeout);
  }
  run.send("y");
  shown = run.caller().waitForText(kInstruction, kDoorTimeout);
  if (!shown) return shown;
  run.send("half a li");
  return run.caller().waitForText("half a li", kDoorTimeout);
}

}  // namespace e2e::hostile
