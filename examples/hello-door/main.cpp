// hello-door: the smallest door on doorkit. It greets the caller, asks one question, shows
// the answer back and ends through the kit's close. Hang-ups, inactivity and the time
// limit end it through the kit's own handlers.
#include <doorkit/door.h>
#include <doorkit/door_settings.h>
#include <doorkit/key_input.h>
#include <doorkit/line_editor.h>
#include <doorkit/session_open_close.h>
#include <doorkit/terminal.h>

#include <cstdint>
#include <string>

namespace {
constexpr std::uint8_t kYellow = 0x0E;  // attributes: foreground | background << 4
constexpr std::uint8_t kLightGrey = 0x07;
constexpr std::uint8_t kLightCyan = 0x0B;
constexpr std::int16_t kLongestAnswer = 60;  // characters
}  // namespace

int main(int argc, char** argv) {
  doorkit::Kit& kit = doorkit::openDoor(argc, argv, {.name = "hello-door"});

  std::string name(doorkit::callerHandle(kit));
  if (name.empty()) name = doorkit::callerName(kit);
  doorkit::clearScreen(kit);
  doorkit::setAttribute(kit, kYellow);
  doorkit::writeLines(kit, "Hello, " + name + "!", 1);
  doorkit::setAttribute(kit, kLightGrey);
  doorkit::writeLines(kit, "You have " + std::to_string(doorkit::minutesLeft(kit)) + " minutes left.", 2);

  doorkit::writeText(kit, "What is on your mind? ");
  const auto answer = doorkit::editLine(kit, kLongestAnswer, false);
  doorkit::writeLines(kit, "", 1);
  doorkit::setAttribute(kit, kLightCyan);
  doorkit::writeLines(kit, answer, 2);

  doorkit::setAttribute(kit, kLightGrey);
  doorkit::writeText(kit, "Press any key");
  doorkit::readKey(kit);
  doorkit::writeLines(kit, "", 1);
  doorkit::sessionClose(kit);  // exit code 0
}
