#pragma once
// What the caller sees and answers: the banner, the question, up to three
// lines in input bars, and the save question.
#include "app/door.h"
#include "platform/clock.h"
#include "platform/short_string.h"

namespace walltag {

using platform::Str255;

struct Message {
  Str255 lineA, lineB, lineC;   // B and C empty when not typed
  platform::LocalTime stamp;    // taken when the caller answered yes to saving
};

// Returns only when the caller chose to save; every other end exits with 255.
Message runDialogue(Door& door);

// Reads Y or N (either case); Enter takes the default. Echoes the answer word.
char yesNoPrompt(Door& door, char defaultAnswer);

}  // namespace walltag
