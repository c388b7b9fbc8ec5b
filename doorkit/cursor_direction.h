#pragma once
// The direction letters of a cursor move: U, D, L, R in either case.
#include <cstdint>
#include <optional>

namespace doorkit {

enum Direction : std::uint8_t { kUp, kDown, kLeft, kRight, kDirectionCount };

constexpr std::optional<Direction> parseDirection(char letter) {
  switch (letter) {
    case 'U': case 'u': return kUp;
    case 'D': case 'd': return kDown;
    case 'L': case 'l': return kLeft;
    case 'R': case 'r': return kRight;
    default: return std::nullopt;
  }
}

}  // namespace doorkit
