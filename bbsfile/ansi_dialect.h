#pragma once
// The AN display file: the door's pipe codes written as ANSI SGR, for hosts that show
// ANSI art but read no pipe codes. Bytes from 80h up stay CP437.
#include <string>
#include <string_view>

namespace bbsfile {

inline constexpr std::string_view kAnsiBbsType = "AN";

// `text` with every "|00".."|23" replaced by the SGR sequence for the colour it leaves
// in force, scanned as the RG dialect is measured (a bar that starts no code is text,
// and the next character is looked at afresh). The colours start as light grey on
// black, as a BBS shows a pipe-code file; each sequence resets and then names both
// colours, so it gives exactly that colour whatever the terminal had before (bold left
// on, another background, a default that is not grey on black). Codes back to back give
// one sequence; every other byte is copied unchanged.
std::string pipeCodesToAnsi(std::string_view text);

}  // namespace bbsfile
