/*
 * Splits text into plain characters and three-character pipe codes, and turns each into a call on
 * a colour sink. interpret() does the scan against a fixed table and knows nothing of the output;
 * writePipeCoded() runs it with a sink for the kit's terminal.
 */
#include "doorkit/pipe_codes.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "doorkit/terminal_sink.h"

namespace doorkit {

namespace {

enum class Layer : std::uint8_t { kForeground, kBackground };

struct PipeCode {
  std::string_view code;
  Layer layer;
  std::uint8_t colour;
};

constexpr std::array<PipeCode, 24> kPipeCodes = {{
    {"|00", Layer::kForeground, 0},  {"|01", Layer::kForeground, 1},
    {"|02", Layer::kForeground, 2},  {"|03", Layer::kForeground, 3},
    {"|04", Layer::kForeground, 4},  {"|05", Layer::kForeground, 5},
    {"|06", Layer::kForeground, 6},  {"|07", Layer::kForeground, 7},
    {"|08", Layer::kForeground, 8},  {"|09", Layer::kForeground, 9},
    {"|10", Layer::kForeground, 10}, {"|11", Layer::kForeground, 11},
    {"|12", Layer::kForeground, 12}, {"|13", Layer::kForeground, 13},
    {"|14", Layer::kForeground, 14}, {"|15", Layer::kForeground, 15},
    {"|16", Layer::kBackground, 0},  {"|17", Layer::kBackground, 1},
    {"|18", Layer::kBackground, 2},  {"|19", Layer::kBackground, 3},
    {"|20", Layer::kBackground, 4},  {"|21", Layer::kBackground, 5},
    {"|22", Layer::kBackground, 6},  {"|23", Layer::kBackground, 7},
}};

constexpr char kPipe = '|';
constexpr std::size_t kCodeLength = 3;

// Compares all three characters exactly; the result points into the constant table, so it stays
// valid, and nullptr means plain text.
const PipeCode* findCode(std::string_view three) {
  for (const PipeCode& entry : kPipeCodes)
    if (entry.code == three) return &entry;
  return nullptr;
}

}  // namespace

void interpret(std::string_view text, ColourSink& sink) {
  std::size_t p = 0;
  while (p < text.size()) {
    // A "|" needs two characters after it to be looked at as a code at all.
    if (text[p] != kPipe || text.size() - p < kCodeLength) {
      // A "|" among the last two characters lands here too, so a cut-off code is shown as text.
      sink.writeText(text.substr(p, 1));
      ++p;
      continue;
    }
    const std::string_view three = text.substr(p, kCodeLength);
    if (const PipeCode* code = findCode(three)) {
      if (code->layer == Layer::kForeground)
        sink.setForeground(code->colour);
      else
        sink.setBackground(code->colour);
    } else {
      sink.writeText(three);
    }
    // Unknown codes are skipped whole as well, so a "|" inside one starts nothing: "|0|04" writes
    // "|0|", then "0" and "4", and sets no colour.
    p += kCodeLength;
  }
}

void writePipeCoded(Kit& kit, std::string_view text) {
  TerminalSink sink(kit);
  interpret(text, sink);
}

}  // namespace doorkit
