#pragma once
// What a BBS does with one of its colour codes in a display file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace preview {

// Codes are three characters: an introducer and two more. Which triples are codes is the
// dialect knowledge the door already measures widths with (bbsfile::isColourCode).
inline constexpr std::size_t kCodeLength = 3;

// The attribute after `code` (its first three characters) under `bbsType`, starting from
// `attribute`; none when those characters are no code of the dialect.
//   "|00".."|15"  foreground; background and blink kept
//   "|16".."|23"  background 0..7, blink off
//   "|24".."|31"  background 0..7 with blink (TG)
//   "|B0".."|B7"  background 0..7, blink off (IQ)
//   "`" + 2 hex   the whole attribute, background digit first (TG); a background digit of
//                 8..F sets blink (bit 7 of the attribute)
std::optional<std::uint8_t> applyColourCode(std::string_view bbsType, std::string_view code,
                                            std::uint8_t attribute);

}  // namespace preview
