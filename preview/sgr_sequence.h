#pragma once
// What an ANSI host does with a control sequence in an AN display file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace preview {

struct Sequence {
  std::size_t length;      // bytes from the ESC to the final byte, both included
  std::uint8_t attribute;  // after the sequence; unchanged when it is no SGR
};

// The control sequence (ESC "[" parameters final) at the start of `bytes`, applied to
// `attribute`: bold is the bright half of the foreground,
// 0 gives light grey on black. SGR parameters it knows: 0, 1, 5, 22, 25, 30..37, 39,
// 40..47, 49, 90..97; others change nothing. A sequence with another final byte is
// consumed and does nothing here. None when no complete sequence starts there.
std::optional<Sequence> applyControlSequence(std::string_view bytes, std::uint8_t attribute);

}  // namespace preview
