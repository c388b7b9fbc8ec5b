#include "bbsfile/visible_text.h"

#include <cstddef>

namespace bbsfile {
namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kCapitalHex = "0123456789ABCDEF";

// A colour code: an introducer and two characters, each from its set.
struct ColourCode {
  std::string_view bbsType;
  char introducer;
  std::string_view first;
  std::string_view second;
};

// Each dialect's codes. TG: "|00".."|31" and "`" with two capital hex digits;
// RG: "|00".."|23"; IQ: "|00".."|23" and "|B0".."|B7"; AN measures and translates
// RG's codes (they become ANSI sequences in the file).
constexpr ColourCode kCodes[] = {
    {"TG", '|', "012", kDigits},       {"TG", '|', "3", "01"},      {"TG", '`', kCapitalHex, kCapitalHex},
    {"RG", '|', "01", kDigits},        {"RG", '|', "2", "0123"},
    {"IQ", '|', "01", kDigits},        {"IQ", '|', "2", "0123"},    {"IQ", '|', "B", "01234567"},
    {"AN", '|', "01", kDigits},        {"AN", '|', "2", "0123"},
};

bool isCode(std::string_view bbsType, char introducer, char first, char second) {
  for (const auto& code : kCodes) {
    if (code.bbsType == bbsType && code.introducer == introducer &&
        code.first.find(first) != std::string_view::npos && code.second.find(second) != std::string_view::npos)
      return true;
  }
  return false;
}

}  // namespace

bool isColourCode(std::string_view bbsType, char introducer, char first, char second) {
  return isCode(bbsType, introducer, first, second);
}

platform::Str255 visibleText(std::string_view line, std::string_view bbsType) {
  platform::Str255 visible;
  std::size_t i = 0;
  while (i < line.size()) {
    // A code needs only its two characters after the introducer, also at the end.
    if (i + 2 < line.size() && isCode(bbsType, line[i], line[i + 1], line[i + 2])) {
      i += 3;
      continue;
    }
    visible.push_back(line[i]);  // an introducer without a code is text; look afresh after it
    ++i;
  }
  return visible;
}

platform::Str255 padLine(const platform::Str255& line, std::int32_t width, std::string_view bbsType) {
  platform::Str255 padded = line;
  if (line.empty()) return padded;
  const auto visible = static_cast<std::int32_t>(visibleText(line.view(), bbsType).size());
  for (std::int32_t k = width - visible; k > 0 && padded.size() < padded.kCapacity; --k) padded.push_back(' ');
  return padded;
}

}  // namespace bbsfile
