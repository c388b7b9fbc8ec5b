#pragma once
// Tests only: a door over fakes — a clock that moves when told, a recording
// line, an exit that throws — with the kit started and no terminal painted.
#include <string>

#include "app/door.h"
#include "app/door_sink.h"
#include "app/local_sink.h"
#include "doorkit/kit_startup.h"
#include "doorkit/session_open_close.h"
#include "doorkit/testing/kit_rig.h"
#include "platform/console.h"

namespace walltag::testing {

class DoorRig : public doorkit::testing::KitRig {
 public:
  DoorRig() {
    doorkit::setLocalScreenHook(noScreen);  // a local session must not paint the test's terminal
    doorkit::kitStartup(kit);
  }
  ~DoorRig() { doorkit::setLocalScreenHook(nullptr); }
  DoorRig(const DoorRig&) = delete;
  DoorRig& operator=(const DoorRig&) = delete;

  // A remote ANSI session on port 1, with nothing sent yet.
  void openAnsi(int timeLeft = 3600) {
    doorkit::sessionOpen(kit, 1, 38400, 38400, "Test Caller", "Test Caller", timeLeft, doorkit::kAnsi, 25);
    fossil.sent.clear();
    clock.sleptMs = 0;
  }

  std::string row(int y) const {
    std::string text;
    for (int x = 1; x <= platform::Console::kColumns; ++x) text.push_back(static_cast<char>(console.charAt(x, y)));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  std::string screenText() const {
    std::string text;
    for (int y = 1; y <= platform::Console::kRows; ++y) text += row(y) + "\n";
    return text;
  }

  DoorSink doorSink{kit};
  LocalSink localSink{console};
  Door door{kit, console, doorSink, localSink};

 private:
  static void noScreen() {}
};

}  // namespace walltag::testing
