// The door's entry point: everything lives in static storage for the whole run.
#include "app/door.h"
#include "app/door_constants.h"
#include "app/local_sink.h"
#include "app/door_sink.h"
#include "app/run_flow.h"
#include "app/startup.h"
#include "doorkit/kit.h"
#include "doorkit/lifecycle.h"
#include "doorkit/session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line_choice.h"
#include "platform/line_driver.h"
#include "platform/local_screen.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  static platform::SystemClock clock;
  static platform::Console console(clock);
  // A hang-up may come before the session opens.
  platform::installLineSignals();
  platform::ignoreFileSizeSignal();
  platform::LineDriver& line = platform::lineDriverFromEnvironment();
  line.holdTerminal();
  platform::showConsoleFromEnvironment(console);

  static doorkit::Session session;
  static platform::SystemProcess process;
  static doorkit::Kit kit{session, console, line, clock, process};
  doorkit::kitStartup(kit);

  static walltag::DoorSink doorSink(kit);
  static walltag::LocalSink localSink(console);
  static walltag::Door door(kit, console, doorSink, localSink);
  static platform::SystemLineChoice lineChoice(line);
  door.lineChoice = &lineChoice;
  walltag::runStartup(door, argc, argv);
  walltag::runSession(door);
}
