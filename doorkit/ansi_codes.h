#pragma once
// ANSI colour and cursor codes sent to the caller. The parts follow the PC colour
// order (0 black, 1 blue, ... 7 light grey, 8..15 bright) and map it onto SGR 30..37.
#include <array>
#include <string_view>

#include "doorkit/cursor_direction.h"

namespace doorkit::ansi {

inline constexpr std::string_view kIntroducer = "\x1B[";
// Erase, then home: xterm-style terminals leave the cursor where it was on ESC[2J.
inline constexpr std::string_view kClearScreen = "\x1B[2J\x1B[H";
inline constexpr std::string_view kReset = "0;";  // leaves a blinking colour
inline constexpr std::string_view kBlink = ";5";
inline constexpr char kColourEnd = 'm';
inline constexpr char kPositionSeparator = ';';
inline constexpr char kPositionEnd = 'H';

// Each ends in ";" so that the background part can follow. Colour 7 is a bare
// reset to the terminal's own default colours.
inline constexpr std::array<std::string_view, 16> kForegroundParts = {
    "0;30;", "0;34;", "0;32;", "0;36;", "0;31;", "0;35;", "0;33;", "0;",
    "1;30;", "1;34;", "1;32;", "1;36;", "1;31;", "1;35;", "1;33;", "1;37;"};

inline constexpr std::array<std::string_view, 8> kBackgroundParts = {
    "40", "44", "42", "46", "41", "45", "43", "47"};

// Final letter of a relative cursor move, by direction.
inline constexpr std::array<char, kDirectionCount> kCursorMoveFinal = {'A', 'B', 'D', 'C'};

}  // namespace doorkit::ansi
