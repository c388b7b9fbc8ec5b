#pragma once
// The sysop's status line, stored straight into the console's screen memory.
#include <cstdint>
#include <string_view>

#include "doorkit/kit.h"

namespace doorkit {

// Stores text at (column, row), running on past column 80; column or row 0 writes nothing.
void directTextWrite(Kit& kit, std::uint8_t column, std::uint8_t row, std::string_view text,
                     std::uint8_t attribute);
void redrawStatusLine(Kit& kit);
// Blanks the whole row in light grey on black, as the screen stands with no status line.
void blankRow(Kit& kit, std::uint8_t row);
// The status colours for a colour or a monochrome screen, and the monochrome flag.
void setStatusColours(Session& s, bool colour);
// Run first by every caller-facing operation: false, with the error code set to
// kErrNoSession, while no session is open; else redraws a moved status line, clears the
// error code and returns true.
bool requireOpenSession(Kit& kit);

}  // namespace doorkit
