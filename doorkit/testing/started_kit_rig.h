/*
 * Runs each test on a kit started afresh: SetUp attaches the watcher before kitStartup, and the
 * test then opens a local or remote session itself. What the screen showed reaches the test
 * through RowWatcher. The two counters are shared by the whole program, so SetUp zeroes them. An
 * action that ends the program surfaces as ExitCalled, from which exitCodeOf takes the code.
 */
#pragma once
// Tests only: the kit started over the platform fakes, with a watcher of the status
// row and counting local-screen and exit hooks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "doorkit/kit_startup.h"
#include "doorkit/session_open_close.h"
#include "doorkit/testing/kit_rig.h"
#include "platform/console.h"
#include "platform/testing/fake_process.h"

namespace doorkit::testing {

inline std::string rowOf(const platform::Console& console, int y) {
  std::string out;
  for (int x = 1; x <= 80; ++x) out.push_back(static_cast<char>(console.charAt(x, y)));
  return out;
}

// The text must be at most 80 characters, since the subtraction is unsigned and would wrap round
// to a huge count.
inline std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Keeps what row 25 showed each time the screen was painted (the waits paint first).
class RowWatcher final : public platform::ConsoleHost {
 public:
  void present(const platform::Console& console) override {
    painted.push_back(rowOf(console, 25));
    attributes.push_back(console.attributeAt(1, 25));
  }
  void pollKeys(platform::Console&) override {}
  void beep() override {}
  int inputDescriptor() const override { return descriptor; }

  std::vector<std::string> painted;
  std::vector<std::uint8_t> attributes;
  int descriptor = -1;
};

inline int localScreenShown = 0;
inline int exitHookCalls = 0;

class StartedKit : public ::testing::Test, protected KitRig {
 protected:
  void SetUp() override {
    localScreenShown = 0;
    exitHookCalls = 0;
    setLocalScreenHook([] { ++localScreenShown; });
    console.setHost(&watcher);
    console.setAttribute(0x4E);
    kitStartup(kit);
    // Drops what startup painted, so the list begins with what the test causes.
    watcher.painted.clear();
  }
  // The hook is not set on this kit, so it is removed here rather than left for the next test.
  void TearDown() override { setLocalScreenHook(nullptr); }

  void openLocal() { sessionOpen(kit, 0, 0, 0, "John Doe", "John Doe", 3600, kAnsi, 25); }
  void openRemote(std::uint8_t statusRow = 25) {
    sessionOpen(kit, 2, 2400, 2400, "John Doe", "Sysop", 3600, kAnsi, statusRow);
  }
  // An action that returns fails the test and gives -1.
  int exitCodeOf(void (*action)(Kit&)) {
    try {
      action(kit);
    } catch (const platform::testing::ExitCalled& e) {
      return e.code;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  RowWatcher watcher;
};

}  // namespace doorkit::testing
