/*
 * Leads the caller through a fixed sequence of banner, question, message lines and save question.
 * Each refusal notes its decision and then leaves through exitNow, so control comes back from
 * runDialogue only with a message to store. Line input works by cursor position: each bar's start
 * is remembered so that later output can be put over it.
 */
#include "app/dialogue.h"

#include <string_view>

#include "app/door_constants.h"
#include "app/pause_prompt.h"
#include "app/run_log.h"
#include "doorkit/key_input.h"
#include "doorkit/line_editor.h"
#include "doorkit/local_console.h"
#include "doorkit/terminal.h"

namespace walltag {

namespace {

// Ends in |14 with no line end, so the word yesNoPrompt echoes follows on the same line in that
// colour.
constexpr std::string_view kQuestion = "|08e|07n|15ter an auto message|08? |15<|14no|15>: |14";
constexpr std::string_view kExiting = "|08.|07.|15exiting WaLLTAG|07.|08.";
constexpr std::string_view kInstruction =
    "|08e|07n|15ter your message|11; |15hit |08<|15enter|08> |15on a blank line to abort|08:";
constexpr std::string_view kAborted = "|16|08.|07.|15message aborted|07.|08.";
constexpr std::string_view kSaveQuestion = "|08s|07a|15ve this message|08? |15<|14yes|15>: |14";
constexpr std::string_view kBarCell = "|23|04 ";  // light grey bar, red text
constexpr std::string_view kTypedColours = "|16|15";
constexpr char kEnter = 0x0D;

// ASCII only: a key of 80h and up is a CP437 letter and answers nothing.
constexpr char asciiUpper(char key) { return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key; }

void lineBreak(Door& door) { doorkit::writeLines(door.kit, "", 1); }

struct BarStart {
  std::uint8_t column;
  std::uint8_t row;
};

// One message line inside its input bar; the bar is cleared behind the text.
Str255 readMessageLine(Door& door, BarStart& start) {
  doorkit::Kit& kit = door.kit;
  const std::int32_t width = door.config.messageWidth;
  start = {static_cast<std::uint8_t>(doorkit::cursorColumn(door.console)),
           static_cast<std::uint8_t>(doorkit::cursorRow(door.console))};
  // Painting the bar moves the cursor to its far end, so it is set back to the start before the
  // editor takes over.
  for (std::int32_t i = 0; i < width; ++i) pipeWrite(door, kBarCell);
  doorkit::positionCursor(kit, start.column, start.row);
  const Str255 line = doorkit::editLine(kit, static_cast<std::int16_t>(width), false);
  doorkit::positionCursor(kit, start.column, start.row);
  pipeWrite(door, kTypedColours);
  doorkit::writeText(kit, line);
  // Covers the rest of the bar with blanks in the text's colours: a line of 5 in a width of 50
  // gets 45. A line that fills the bar gets none.
  for (std::int32_t i = static_cast<std::int32_t>(line.size()); i < width; ++i) pipeWrite(door, " ");
  lineBreak(door);
  return line;
}

}  // namespace

// Loops until a key settles the answer; other keys are dropped without an echo. The default must
// be a capital 'Y' or 'N', because it goes through the same comparisons as a typed key, and
// anything else would leave Enter without effect.
char yesNoPrompt(Door& door, char defaultAnswer) {
  for (;;) {
    char key = asciiUpper(static_cast<char>(doorkit::readKey(door.kit)));
    if (key == kEnter) key = defaultAnswer;
    if (key == 'Y') {
      pipeWriteLine(door, "yes|07");
      return 'Y';
    }
    if (key == 'N') {
      pipeWriteLine(door, "no|07");
      return 'N';
    }
  }
}

Message runDialogue(Door& door) {
  doorkit::Kit& kit = door.kit;
  pipeWrite(door, kBanner);
  pipeWriteLine(door, "|07");
  lineBreak(door);
  pipeWrite(door, kQuestion);
  const char wants = yesNoPrompt(door, 'N');

  Message message;
  if (wants == 'N') {
    noteDecision(door, Decision::kDeclined);
    lineBreak(door);
    pipeWriteLine(door, kExiting);
    pipeWriteLine(door, "");
    pausePrompt(door);
    exitNow(door, kExitPlanned);
  }

  lineBreak(door);
  pipeWriteLine(door, kInstruction);
  lineBreak(door);

  // Shared by all the lines: each readMessageLine call overwrites it, so it holds the start of the
  // latest bar.
  BarStart bar{};
  message.lineA = readMessageLine(door, bar);
  if (message.lineA.empty()) {
    noteDecision(door, Decision::kAborted);
    // The cursor already stands below the bar, so it goes back up to write the abort text over the
    // empty line.
    doorkit::positionCursor(kit, bar.column, bar.row);
    pipeWriteLine(door, kAborted);
    pipeWriteLine(door, "");
    pausePrompt(door);
    exitNow(door, kExitPlanned);
  }
  message.lineB = readMessageLine(door, bar);
  if (message.lineB.empty()) {
    // An empty second line ends the message, and the third is not asked for. Going back to its bar
    // lets the line break below use up that row, so one empty row stands before the save question,
    // as after three typed lines.
    doorkit::positionCursor(kit, bar.column, bar.row);
  } else {
    message.lineC = readMessageLine(door, bar);
    if (message.lineC.empty()) doorkit::positionCursor(kit, bar.column, bar.row);
  }

  pipeWriteLine(door, "");
  pipeWrite(door, kSaveQuestion);
  if (yesNoPrompt(door, 'Y') == 'N') {
    noteDecision(door, Decision::kNotSaved);
    exitNow(door, kExitPlanned);
  }
  message.stamp = kit.clock.localTime();
  return message;
}

}  // namespace walltag
