/*
 * Declares the output calls, which share the Kit passed in. Except for moveLocalCursor they need
 * an open session and otherwise just set an error code. Colour and cursor calls for a plain caller
 * set kErrNeedsAnsi and send nothing.
 */
#pragma once
// Output to the caller (plain, ANSI or Avatar) with the local screen kept in step.
#include <cstdint>
#include <string_view>

#include "doorkit/api.h"
#include "doorkit/kit.h"

namespace doorkit {

DOORKIT_API void writeText(Kit& kit, std::string_view text);
DOORKIT_API void writeLines(Kit& kit, std::string_view text, std::int16_t count);
DOORKIT_API void writeToCallerOnly(Kit& kit, std::string_view text, std::int16_t count);
DOORKIT_API void eraseCharacters(Kit& kit, std::int16_t count);
DOORKIT_API void clearScreen(Kit& kit);
DOORKIT_API void positionCursor(Kit& kit, std::uint8_t column, std::uint8_t row);
DOORKIT_API void setAttribute(Kit& kit, std::uint8_t attribute);
DOORKIT_API void setForeground(Kit& kit, std::uint8_t colour);
DOORKIT_API void setBackground(Kit& kit, std::uint8_t colour);
// The direction is one of the letters l, r, u and d, in either case.
DOORKIT_API void moveCursor(Kit& kit, std::uint8_t count, char direction);
DOORKIT_API void moveLocalCursor(Kit& kit, std::uint8_t count, char direction);

}  // namespace doorkit
