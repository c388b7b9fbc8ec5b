#pragma once
// Output to the caller (plain, ANSI or Avatar) with the local screen kept in step.
#include <cstdint>
#include <string_view>

#include "doorkit/kit.h"

namespace doorkit {

void writeText(Kit& kit, std::string_view text);
void writeLines(Kit& kit, std::string_view text, std::int16_t count);
void writeToCallerOnly(Kit& kit, std::string_view text, std::int16_t count);
void eraseCharacters(Kit& kit, std::int16_t count);
void clearScreen(Kit& kit);
void positionCursor(Kit& kit, std::uint8_t column, std::uint8_t row);
void setAttribute(Kit& kit, std::uint8_t attribute);
void setForeground(Kit& kit, std::uint8_t colour);
void setBackground(Kit& kit, std::uint8_t colour);
void moveCursor(Kit& kit, std::uint8_t count, char direction);
void moveLocalCursor(Kit& kit, std::uint8_t count, char direction);

}  // namespace doorkit
