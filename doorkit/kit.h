#pragma once
// The kit's context: the session record and the platform services it drives.
// Every kit operation takes it; the program owns exactly one.
#include "doorkit/session.h"
#include "platform/clock.h"  // the kit's clock: kit.clock.localTime() for a door's own stamps

namespace platform {
class Console;
class Fossil;
class Process;
}  // namespace platform

namespace doorkit {

struct Kit {
  Session& session;
  platform::Console& console;
  platform::Fossil& fossil;
  platform::Clock& clock;
  platform::Process& process;

  int portIndex() const { return session.driver.portNumber - 1; }
  bool remote() const { return session.driver.baudRate != 0; }
};

}  // namespace doorkit
