// Hostile callers, run for real on a socket pair (and a pty): floods of random bytes at every
// prompt and after the pause key, megabyte bursts, lines that close in the middle of an
// escape sequence, and another local user holding the node lock at "save? yes". Each run
// must end by itself, by a signal never, through the kit's handlers or the caller's own
// choices, and leave only printable text in the message file.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"
#include "tests/e2e/lock_holder.h"
#include "tests/e2e/record_codec.h"

namespace e2e::hostile {
namespace {

using Clock = std::chrono::steady_clock;

// A pace the sanitizer build keeps up with, so the door is never far behind the flood.
constexpr double kFloodBytesPerSecond = 40'000;
constexpr std::size_t kFloodChunk = 256;
constexpr std::chrono::milliseconds kFloodTime = 10s;
constexpr std::size_t kBurstBytes = 1 << 20;

// Keys that answer a yes/no question.
constexpr std::string_view kYesNoKeys = "YyNn\r";

struct Step {
  std::string shown;  // on the caller's screen before the keys go; empty: at once
  std::string keys;
};

enum class Ending {
  kDeclined,  // 255 after the caller's own choice, nothing stored
  kSaved,     // 0 through `sessionClose`, one record stored
  kTimeUp,    // 0 through the time-limit handler, nothing stored
  kEither,    // a random caller: any orderly end
};

::testing::AssertionResult play(DoorRun& run, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (!step.shown.empty()) {
      auto shown = run.caller().waitForText(step.shown, kDoorTimeout);
      if (!shown) return shown;
    }
    if (!run.sendWhileOpen(step.keys)) {
      return ::testing::AssertionFailure() << "the door closed the line before \"" << step.shown << "\"\n"
                                           << run.describe();
    }
  }
  return ::testing::AssertionSuccess();
}

std::string randomBytes(std::mt19937_64& rng, std::size_t count, std::string_view excluded = {}) {
  std::string bytes;
  bytes.reserve(count);
  while (bytes.size() < count) {
    const char byte = static_cast<char>(rng() & 0xFF);
    if (excluded.find(byte) == std::string_view::npos) bytes += byte;
  }
  return bytes;
}

// Random bytes outside `excluded` at a steady pace for the duration; false once the door
// has closed the line.
bool flood(DoorRun& run, std::mt19937_64& rng, std::string_view excluded, std::chrono::milliseconds duration) {
  const auto began = Clock::now();
  std::size_t sent = 0;
  for (;;) {
    const std::chrono::duration<double> elapsed = Clock::now() - began;
    if (elapsed >= duration) return true;
    if (!run.running()) return false;
    if (static_cast<double>(sent) >= elapsed.count() * kFloodBytesPerSecond) {
      run.pump(5ms);
      continue;
    }
    if (!run.sendWhileOpen(randomBytes(rng, kFloodChunk, excluded))) return false;
    sent += kFloodChunk;
  }
}

// What every hostile run must show once it is over.
void expectOrderlyEnd(DoorRun& run, Ending ending, const std::optional<std::string>& lineA = std::nullopt) {
  ASSERT_FALSE(run.running());
  EXPECT_FALSE(run.killedBySignal()) << run.describe();
  EXPECT_EQ(run.stderrText(), "") << "nothing, a sanitizer report least of all, may reach stderr";
  const std::string data = run.readFile("WALLTAG.DAT").value_or("<missing>");
  EXPECT_EQ(data.size() % kRecordSize, 0u) << "the message file holds whole records";
  for (const StoredRecord& record : parseRecords(data)) {
    EXPECT_TRUE(isTypedLine(record.lineA));
    EXPECT_TRUE(isTypedLine(record.lineB));
    EXPECT_TRUE(isTypedLine(record.lineC));
  }
  EXPECT_FALSE(run.exists("WALLTAG.TMP"));
  const bool kitEnded = run.console().contains(kTimeUp) || run.console().contains(kLostCarrier);
  switch (ending) {
    case Ending::kDeclined:
      EXPECT_EQ(run.exitCode(), kExitPlanned) << run.describe();
      EXPECT_EQ(data, "");
      break;
    case Ending::kSaved: {
      EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
      EXPECT_FALSE(kitEnded) << run.describe();
      const auto records = parseRecords(data);
      ASSERT_EQ(records.size(), 1u) << run.describe();
      EXPECT_FALSE(records[0].lineA.empty());
      if (lineA) {
        EXPECT_EQ(records[0].lineA, *lineA);
      }
      break;
    }
    case Ending::kTimeUp:
      EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
      EXPECT_TRUE(run.console().contains(kTimeUp)) << run.describe();
      EXPECT_EQ(data, "");
      break;
    case Ending::kEither:
      if (run.exitCode() == kExitClosed) {
        EXPECT_TRUE(kitEnded || data.size() == kRecordSize) << "0 after a save or through a kit handler\n"
                                                            << run.describe();
      } else {
        EXPECT_EQ(run.exitCode(), kExitPlanned) << run.describe();
      }
      break;
  }
}

class HostileE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { ignoreBrokenPipes(); }

  // Printed, so that a failing run can be repeated with WALLTAG_HOSTILE_SEED.
  static std::uint64_t seed() {
    const std::uint64_t chosen = chooseSeed();
    std::cout << "[ seed     ] WALLTAG_HOSTILE_SEED=" << chosen << "\n";
    return chosen;
  }
};

const std::vector<Step> kToLineA = {{kQuestion, "y"}, {kInstruction, ""}};
const std::vector<Step> kToSaveQuestion = {{kQuestion, "y"}, {kInstruction, "hello\r\r"}, {kSaveQuestion, ""}};
const std::vector<Step> kToPauseAfterSave = {
    {kQuestion, "y"}, {kInstruction, "hello\r\r"}, {kSaveQuestion, "y"}, {kPause, ""}};
const std::vector<Step> kSaveAndEnd = {{kSaveQuestion, "y"}, {kPause, " "}};

// Ten seconds of random bytes at each prompt, from keys that would not leave it; then the
// caller goes on normally. The prompts run side by side.
TEST_F(HostileE2eTest, RandomBytesAtEveryPromptEndInAnOrderlyWay) {
  struct Case {
    const char* name;
    long secondsLeft;
    std::vector<Step> toPrompt;
    std::string excluded;  // keys that would leave the prompt
    int segments;          // the flood is split, `afterSegment` after each part
    std::string afterSegment;
    std::vector<Step> finish;
    Ending ending;
    std::optional<std::string> lineA;
  };
  const std::string x = "x\r";  // ends a message line that is never empty
  const std::vector<Case> cases = {
      {"the first question", 20, {{kQuestion, ""}}, std::string(kYesNoKeys), 1, std::string(kTelnetResync) + "n",
       {{kPause, " "}}, Ending::kDeclined, std::nullopt},
      {"the three message lines", 20, kToLineA, "\r", 3, std::string(kTelnetResync) + x, kSaveAndEnd,
       Ending::kSaved, std::nullopt},
      {"the save question", 20, kToSaveQuestion, std::string(kYesNoKeys), 1, std::string(kTelnetResync) + "y",
       {{kPause, " "}}, Ending::kSaved, "hello"},
      {"the pause, any byte", 20, kToPauseAfterSave, "", 1, "", {}, Ending::kSaved, "hello"},
      {"the first question until the time is up", 6, {{kQuestion, ""}}, std::string(kYesNoKeys), 1, "", {},
       Ending::kTimeUp, std::nullopt},
  };
  const std::uint64_t firstSeed = seed();
  runInParallel<Case>(cases, [&](const Case& c) {
    // Case i draws from the seed plus i.
    const std::uint64_t caseSeed = firstSeed + static_cast<std::uint64_t>(&c - cases.data());
    SCOPED_TRACE("seed " + std::to_string(caseSeed));
    std::mt19937_64 rng(caseSeed);
    DoorRun run;
    const std::string dropDirectory = writeDoorFiles(run, remoteCaller(c.secondsLeft));
    ASSERT_TRUE(run.start({dropDirectory}));
    ASSERT_TRUE(play(run, c.toPrompt));
    bool open = true;
    for (int i = 0; i < c.segments && open; ++i) {
      open = flood(run, rng, c.excluded, kFloodTime / c.segments);
      if (open) open = run.sendWhileOpen(c.afterSegment);
    }
    if (c.ending != Ending::kTimeUp && c.ending != Ending::kEither && !c.finish.empty()) {
      ASSERT_TRUE(open) << "the door ended during the flood\n" << run.describe();
      ASSERT_TRUE(play(run, c.finish));
    }
    ASSERT_TRUE(run.waitExit(std::chrono::seconds(c.secondsLeft)));
    expectOrderlyEnd(run, c.ending, c.lineA);
    if (c.segments == 3) {
      const auto records = parseRecords(run.readFile("WALLTAG.DAT").value_or(""));
      ASSERT_EQ(records.size(), 1u);
      EXPECT_FALSE(records[0].lineB.empty() || records[0].lineC.empty()) << "each flooded line was ended";
    }
  });
}

// A megabyte at once: the door echoes as it reads, and the harness reads that echo while it
// writes, so neither side may stall.
constexpr int kBurstSecondsLeft = 30;

TEST_F(HostileE2eTest, MegabyteBurstIsTakenWithoutStallingAndTheRunGoesOn) {
  std::mt19937_64 rng(seed());
  struct Case {
    const char* name;
    std::vector<Step> toPrompt;
    std::string burst;
    std::vector<Step> finish;
    Ending ending;
    std::optional<std::string> lineA;
    std::size_t leastEcho;  // bytes the caller must get back
  };
  std::string typeAndErase;
  for (std::size_t i = 0; i < kBurstBytes / 2; ++i) typeAndErase += "A\b";
  const std::vector<Case> cases = {
      // Each A is echoed, each BS erases it with BS, blank, BS.
      {"a key and a backspace, over and over, at line A", kToLineA, typeAndErase,
       {{"", "x\r\r"}, {kSaveQuestion, "y"}, {kPause, " "}}, Ending::kSaved, "x", 4 * (kBurstBytes / 2)},
      {"random bytes at the pause are drained", {{kQuestion, "n"}, {kPause, ""}}, randomBytes(rng, kBurstBytes),
       {}, Ending::kDeclined, std::nullopt, 0},
      {"random bytes from the first question on", {{kQuestion, ""}}, randomBytes(rng, kBurstBytes), {},
       Ending::kEither, std::nullopt, 0},
  };
  runInParallel<Case>(cases, [&](const Case& c) {
    DoorRun run;
    const std::string dropDirectory = writeDoorFiles(run, remoteCaller(kBurstSecondsLeft));
    ASSERT_TRUE(run.start({dropDirectory}));
    ASSERT_TRUE(play(run, c.toPrompt));
    const bool open = run.sendWhileOpen(c.burst);
    if (c.ending == Ending::kSaved) {
      ASSERT_TRUE(open) << run.describe();
      ASSERT_TRUE(play(run, c.finish));
    }
    // A burst that ends in a byte which is no key (a NUL) leaves `readKey` waiting for
    // one: then only the time limit ends the run, so wait for longer than it.
    ASSERT_TRUE(run.waitExit(std::chrono::seconds(kBurstSecondsLeft + 10)));
    expectOrderlyEnd(run, c.ending, c.lineA);
    EXPECT_GE(run.received().size(), c.leastEcho) << "echo was lost";
  });
}

// The caller's line ends in the middle of an escape sequence or a telnet command: the door
// must not wait for the rest, but notice the lost carrier.
TEST_F(HostileE2eTest, LineClosedHalfWayThroughASequenceEndsThroughLostCarrier) {
  struct Case {
    const char* name;
    CallerLine line;
    std::vector<Step> toPrompt;
    std::string tail;
  };
  const std::vector<Case> cases = {
      {"ESC [ at the first question", CallerLine::kSocket, {{kQuestion, ""}}, "\x1b["},
      {"IAC at a message line", CallerLine::kSocket, {{kQuestion, "y"}, {kInstruction, "half"}, {"half", ""}},
       "\xFF"},
      {"IAC WILL at the first question", CallerLine::kSocket, {{kQuestion, ""}}, "\xFF\xFB"},
      {"IAC SB and part of it at the save question", CallerLine::kSocket,
       {{kQuestion, "y"}, {kInstruction, "half\r\r"}, {kSaveQuestion, ""}}, "\xFF\xFA\x18"},
      {"ESC [ 1 ; at the pause", CallerLine::kSocket, {{kQuestion, "n"}, {kPause, ""}}, "\x1b[1;"},
      {"ESC at a message line of a pty", CallerLine::kPty, {{kQuestion, "y"}, {kInstruction, "half"}, {"half", ""}},
       "\x1b"},
  };
  runInParallel<Case>(cases, [&](const Case& c) {
    DoorRun run;
    const std::string dropDirectory = writeDoorFiles(run, remoteCaller(60));
    DoorRun::Options options;
    options.line = c.line;
    ASSERT_TRUE(run.start({dropDirectory}, options));
    ASSERT_TRUE(play(run, c.toPrompt));
    ASSERT_TRUE(run.sendWhileOpen(c.tail));
    run.hangUp();
    // The pause prompt looks at the line once per 1100 ms cycle.
    ASSERT_TRUE(run.waitExit(5s));
    EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
    EXPECT_TRUE(run.console().contains(kLostCarrier)) << run.describe();
    EXPECT_FALSE(run.killedBySignal());
    EXPECT_EQ(run.stderrText(), "");
    EXPECT_EQ(run.readFile("WALLTAG.DAT"), "");
  });
}

}  // namespace
// A caller who goes on streaming after the pause key must not keep the door.
TEST_F(HostileE2eTest, FloodAfterThePauseKeyEndsTheRun) {
  DoorRun run;
  const std::string drop = writeDoorFiles(run, remoteCaller(600));
  ASSERT_TRUE(run.start({drop}));
  ASSERT_TRUE(reach(run, Where::kPause)) << run.describe();
  const std::string chunk(64 * 1024, 'f');
  run.send(" ");
  const auto deadline = std::chrono::steady_clock::now() + kDoorTimeout;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) ended = !run.sendWhileOpen(chunk) || !run.running();
  EXPECT_TRUE(ended) << "still draining the flood";
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitPlanned) << "the caller declined\n" << run.describe();
}

// The caller leaves while the door waits: the line closing, or the BBS's SIGHUP.
TEST_F(HostileE2eTest, LockHolderCannotKeepACallerWhoLeaves) {
  for (const bool signal : {false, true}) {
    SCOPED_TRACE(signal ? "SIGHUP" : "line closed");
    LockedSave save;
    DoorRun& run = save.run;
    ASSERT_TRUE(save.saveOneLine()) << run.describe();
    if (signal) {
      ::kill(run.pid(), SIGHUP);
    } else {
      run.hangUp();
    }
    EXPECT_LT(save.timeToExit(), std::chrono::milliseconds(2000)) << "well within the lock's 5 s";
    EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
    EXPECT_TRUE(run.console().contains(kLostCarrier)) << run.describe();
    EXPECT_EQ(run.console().rowText(25), "") << "the close blanks the status line";
    save.expectNothingStored();
  }
}

// A local session has no line to lose: the BBS's SIGTERM alone must end the wait.
TEST_F(HostileE2eTest, LockHolderCannotKeepALocalSessionPastSigterm) {
  DoorRun run;
  const std::string drop = writeDoorFiles(run, DoorSys{}, kStored);
  LockHolder holder(run.path("WALLTAG.LCK"));
  ASSERT_TRUE(holder.held());
  ASSERT_TRUE(run.start({drop}));
  ASSERT_TRUE(run.console().waitForText(kQuestion, kDoorTimeout)) << run.describe();
  run.sendConsoleKeys("y");
  ASSERT_TRUE(run.console().waitForText(kInstruction, kDoorTimeout)) << run.describe();
  run.sendConsoleKeys("left behind\r\r");
  ASSERT_TRUE(run.console().waitForText(kSaveQuestion, kDoorTimeout)) << run.describe();
  run.sendConsoleKeys("\r");
  // The local screen is not repainted during the wait, so the door's open lock file
  // is the sign that it waits.
  const auto began = std::chrono::steady_clock::now();
  while (!holdsOpen(run.pid(), "WALLTAG.LCK")) {
    ASSERT_LT(std::chrono::steady_clock::now() - began, kDoorTimeout) << run.describe();
    run.pump(std::chrono::milliseconds(10));
  }
  ::kill(run.pid(), SIGTERM);
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_TRUE(run.waitExit()) << run.describe();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::milliseconds(2000)) << "well within the lock's 5 s";
  EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
  EXPECT_EQ(run.readFile("WALLTAG.DAT"), kStored);
}

TEST_F(HostileE2eTest, LockHeldPastTheDeadlineEnds251SayingWhy) {
  LockedSave save;
  ASSERT_TRUE(save.saveOneLine()) << save.run.describe();
  const auto waited = save.timeToExit();
  EXPECT_GE(waited, std::chrono::milliseconds(4500));
  EXPECT_LT(waited, std::chrono::milliseconds(8000));
  EXPECT_EQ(save.run.exitCode(), kExitLockTimeout) << save.run.describe();
  EXPECT_TRUE(save.run.console().contains(kLockTimeout)) << save.run.describe();
  save.expectNothingStored();
}

// The lock comes free within the deadline: the message is stored as usual.
TEST_F(HostileE2eTest, LockFreedWithinTheDeadlineSaves) {
  LockedSave save;
  DoorRun& run = save.run;
  ASSERT_TRUE(save.saveOneLine()) << run.describe();
  save.holder.reset();
  ASSERT_TRUE(run.caller().waitForText(kPause, kDoorTimeout)) << run.describe();
  run.send(" ");
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
  const auto data = run.readFile("WALLTAG.DAT");
  ASSERT_TRUE(data);
  const auto records = parseRecords(*data);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].lineA, "left behind");
}

}  // namespace e2e::hostile
