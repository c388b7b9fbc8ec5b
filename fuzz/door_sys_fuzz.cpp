// DOOR.SYS of any bytes: the reader loads it without harm and takes each line
// from where the text-file rules put it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "doorkit/door_sys.h"
#include "doorkit/kit.h"
#include "doorkit/kit_startup.h"
#include "doorkit/string_routines.h"
#include "doorkit/testing/kit_rig.h"
#include "fuzz/dos_lines.h"
#include "fuzz/fuzz_check.h"
#include "platform/console.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_process.h"
#include "platform/testing/recording_fossil.h"
#include "platform/testing/scratch_directory.h"

namespace {

constexpr std::size_t kLinesRead = 36;  // lines 1 to 31 of the format and the handle

// A text shorter than the length comes back whole.
std::string cut(const std::string& text, std::size_t length) { return text.substr(0, length); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::testing::ScratchDirectory scratch("walltag-fuzz");
  // lower case: the lookup ignores case
  FUZZ_CHECK(scratch.write("door.sys", {reinterpret_cast<const char*>(data), size}));

  doorkit::testing::KitRig rig;
  // The names bind to KitRig's members in the order they are declared, so reordering that struct
  // breaks this line.
  auto& [clock, console, fossil, process, session, kit] = rig;
  doorkit::kitStartup(kit);

  doorkit::readDoorSys(session, scratch.path());
  FUZZ_CHECK(session.errorCode != doorkit::kErrDropFile);

  const auto lines = fuzz::dosLines(data, size, kLinesRead);
  const std::string& comLine = lines[0];
  // Only the fourth character counts: "COM2:" gives 2, "COM12" gives 1, and a shorter line or a
  // non-digit gives 0.
  const int port = comLine.size() >= 4 && comLine[3] >= '0' && comLine[3] <= '9' ? comLine[3] - '0' : 0;
  FUZZ_CHECK(session.driver.portNumber == port);
  // Port 0 must force the baud rate to 0; on any other port it equals the connect rate.
  FUZZ_CHECK(session.driver.baudRate == (port == 0 ? 0 : session.driver.connectRate));
  // Indexes start at 0, so lines[9] is the tenth line. Longer values are expected cut, not
  // refused.
  FUZZ_CHECK(session.caller.userName == cut(lines[9], 35));
  // The alias follows the user name as already cut to 35; the handle in lines[35] is checked apart
  // from it.
  FUZZ_CHECK(session.caller.alias == session.caller.userName.view());
  FUZZ_CHECK(session.caller.location == cut(lines[10], 30));
  FUZZ_CHECK(session.caller.homePhone == cut(lines[11], 15));
  FUZZ_CHECK(session.caller.dataPhone == cut(lines[12], 15));
  FUZZ_CHECK(session.caller.lastCallDate == cut(lines[16], 8));
  // The whole line must be "GR" in any case; "GR" with a trailing space means plain.
  const bool graphics = doorkit::upperCase(lines[19]) == std::string_view("GR");
  FUZZ_CHECK(session.caller.emulation == (graphics ? doorkit::kAnsi : doorkit::kPlain));
  FUZZ_CHECK(session.dropFile.handle == cut(lines[35], 35));
  return 0;
}
