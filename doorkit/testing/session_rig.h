#pragma once
// An open session over fakes for the key-input and line-editor tests: a fake
// clock, a recording driver, a process that throws on exit, and a local
// keyboard that plays a script, one step per poll.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "doorkit/kit_startup.h"
#include "doorkit/session_open_close.h"
#include "doorkit/testing/kit_rig.h"
#include "platform/console.h"
#include "platform/testing/fake_clock.h"

namespace doorkit::testing {

// Thrown when a test would wait for a key that its script never gives.
struct KeysRanOut {};

class ScriptedKeyboard final : public platform::ConsoleHost {
 public:
  static constexpr int kNoKey = -1;
  struct Step {
    int advanceSeconds = 0;  // the clock moves this far before the key is seen
    int key = kNoKey;        // a byte; kExtended + scan code for a function or cursor key
  };
  static constexpr int kExtended = 0x100;
  static constexpr int kIdleLimit = 10'000;  // polls without a step before giving up

  explicit ScriptedKeyboard(platform::testing::FakeClock& clock) : clock_(clock) {}

  void type(std::string_view keys) {
    for (const char c : keys) steps.push_back({0, static_cast<unsigned char>(c)});
  }
  void idle(int passes, int secondsEach) {
    for (int i = 0; i < passes; ++i) steps.push_back({secondsEach, kNoKey});
  }

  void present(const platform::Console&) override {}
  void pollKeys(platform::Console& console) override {
    ++polls;
    if (steps.empty()) {
      if (++idlePolls_ > kIdleLimit) throw KeysRanOut{};
      return;
    }
    const Step step = steps.front();
    steps.pop_front();
    clock_.advanceSeconds(step.advanceSeconds);
    if (step.key >= kExtended) {
      console.pushExtendedKey(static_cast<std::uint8_t>(step.key - kExtended));
    } else if (step.key != kNoKey) {
      console.pushKey(static_cast<std::uint8_t>(step.key));
    }
  }
  void beep() override {}
  int inputDescriptor() const override { return -1; }

  std::deque<Step> steps;
  int polls = 0;

 private:
  platform::testing::FakeClock& clock_;
  int idlePolls_ = 0;
};

// Replacement event handlers that count their calls and return.
struct HookCounts {
  int lowTime = 0;
  int carrierLost = 0;
  int inactivity = 0;
  int timeLimit = 0;
};
inline HookCounts hookCounts;

inline void countLowTime(Kit& kit) {
  ++hookCounts.lowTime;
  kit.session.watchdog.lowTimeWarned = true;  // as the default does
}
inline void countCarrierLost(Kit&) { ++hookCounts.carrierLost; }
inline void countInactivity(Kit&) { ++hookCounts.inactivity; }
inline void countTimeLimit(Kit&) { ++hookCounts.timeLimit; }

class SessionRig : public ::testing::Test, protected KitRig {
 protected:
  static constexpr std::uint8_t kStatusRow = 25;

  SessionRig() {
    console.setHost(&keyboard);
    kitStartup(kit);
    // The real release waits on descriptors in real time; the fake clock would not move.
    session.options.idleRelease = false;
    hookCounts = {};
  }

  // A remote ANSI call at 2400 baud on port 1, or a local one with baud 0.
  void open(std::int32_t baud = 2400, std::int32_t timeLeft = 3600, std::uint8_t statusRow = kStatusRow) {
    sessionOpen(kit, 1, baud, baud, "Test Caller", "Test Caller", timeLeft, kAnsi, statusRow);
    fossil.sent.clear();
    fossil.calls.clear();
    fossil.statusCalls = 0;
    clock.sleptMs = 0;
  }

  // The supervision outcomes are counted instead of ending the test.
  void countHooks() {
    session.hooks.lowTimeWarning = countLowTime;
    session.hooks.carrierLost = countCarrierLost;
    session.hooks.inactivityTimeout = countInactivity;
    session.hooks.timeLimitExceeded = countTimeLimit;
  }

  // Characters of the screen from (column, row), `count` of them.
  std::string screenText(int column, int row, int count) const {
    std::string text;
    for (int x = column; x < column + count; ++x) text.push_back(static_cast<char>(console.charAt(x, row)));
    return text;
  }

  ScriptedKeyboard keyboard{clock};
};

}  // namespace doorkit::testing
