#pragma once
// Avatar level 0 control codes: Ctrl-V, then a command byte and its arguments.
#include <array>
#include <cstdint>

#include "doorkit/cursor_direction.h"

namespace doorkit::avatar {

inline constexpr char kLead = 0x16;          // Ctrl-V
inline constexpr char kSetAttribute = 0x01;  // then the attribute byte (0..127)
inline constexpr char kBlinkOn = 0x02;
inline constexpr char kGoTo = 0x08;          // then the row byte, then the column byte
inline constexpr char kClearScreen = 0x0C;   // a bare FF, as in plain emulation

// Command byte of a one-step cursor move, by direction.
inline constexpr std::array<char, kDirectionCount> kCursorMove = {0x03, 0x04, 0x05, 0x06};

}  // namespace doorkit::avatar
