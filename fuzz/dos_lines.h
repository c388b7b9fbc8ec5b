#pragma once
// An independent model of the text-file reader, to compare the real one with:
// a line ends at CR, CR LF or a lone LF, is cut at 255, and 1Ah or the end of
// the bytes ends the file; lines past the end are empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

inline std::vector<std::string> dosLines(const std::uint8_t* data, std::size_t size, std::size_t count) {
  constexpr std::size_t kMaxLine = 255;
  std::vector<std::string> lines;
  std::size_t i = 0;
  bool ended = false;
  while (lines.size() < count) {
    std::string line;
    while (!ended) {
      if (i >= size || data[i] == 0x1A) {
        ended = true;
        break;
      }
      const std::uint8_t byte = data[i++];
      if (byte == '\n') break;
      if (byte == '\r') {
        if (i < size && data[i] == '\n') ++i;
        break;
      }
      if (line.size() < kMaxLine) line.push_back(static_cast<char>(byte));
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace fuzz
