// WALLTAG.CFG of any bytes: each value is the cleaned line the text-file rules
// give, the width is the number its text spells, the name choice is one of three
// words, and the verdict fits them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "bbsfile/config.h"
#include "fuzz/dos_lines.h"
#include "fuzz/fuzz_check.h"
#include "platform/testing/scratch_directory.h"

namespace {

std::string cleaned(std::string line) {
  // With no ';' find gives npos and the whole line stays. "70  ; width" becomes "70"; leading
  // spaces are kept.
  line = line.substr(0, line.find(';'));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The width as a whole number, worked out apart from the reader: decimal within
// 32 bits, or "$" and at most 32 bits of hex taken as a signed pattern.
std::optional<std::int32_t> referenceWidth(const std::string& text) {
  std::size_t p = text.find_first_not_of(' ');
  if (p == std::string::npos) return std::nullopt;
  const bool negative = text[p] == '-';
  // The sign comes before the "$": "-$10" is -16, while "$-10" is refused because '-' is no digit.
  if (text[p] == '+' || text[p] == '-') ++p;
  const bool hex = p < text.size() && text[p] == '$';
  if (hex) ++p;
  const std::string digits = text.substr(p);
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  // A sign or "$" with nothing after it leaves no digits and is no number.
  if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos) return std::nullopt;
  // Leading zeros do not count towards the length. For "000" the search gives npos, min turns that
  // into the size, and the empty rest is read as 0.
  const std::string significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  // Ten decimal digits always fit a long long, so the range test below sees the exact value.
  if (significant.size() > (hex ? 8u : 10u)) return std::nullopt;
  const unsigned long long value = significant.empty() ? 0 : std::strtoull(significant.c_str(), nullptr, hex ? 16 : 10);
  if (hex) {
    const auto pattern = static_cast<std::uint32_t>(value);
    // Negating the unsigned pattern wraps instead of overflowing: "$FFFFFFFF" is -1 and
    // "-$FFFFFFFF" is 1.
    return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
  }
  const long long signedValue = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  // Tested after the sign is applied, so -2147483648 passes and 2147483648 does not.
  if (signedValue < std::numeric_limits<std::int32_t>::min() || signedValue > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(signedValue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::testing::ScratchDirectory scratch("walltag-fuzz");
  const std::string path = scratch.file("WALLTAG.CFG");
  FUZZ_CHECK(scratch.write("WALLTAG.CFG", {reinterpret_cast<const char*>(data), size}));

  const bbsfile::ConfigResult result = bbsfile::readConfig(path);
  // The file was just written, so bad content must show up as a problem, not as a file error.
  FUZZ_CHECK(!result.fileError);

  const auto lines = fuzz::dosLines(data, size, 6);
  const bbsfile::Config& config = result.config;
  FUZZ_CHECK(config.displayPath == cleaned(lines[0]));
  FUZZ_CHECK(config.displayHeader == cleaned(lines[1]));
  FUZZ_CHECK(config.displayFooter == cleaned(lines[2]));

  // Cut to two characters after cleaning, so "tgx" counts as "TG".
  std::string type = cleaned(lines[4]).substr(0, 2);
  for (char& c : type)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  FUZZ_CHECK(config.bbsType == type);

  const std::optional<std::int32_t> width = referenceWidth(cleaned(lines[3]));
  // Holds both ways: a width that is no number is reported whatever else is wrong, and a readable
  // one never gets this verdict.
  FUZZ_CHECK((result.problem == bbsfile::ConfigProblem::kWidthNotNumeric) == !width);
  if (width) FUZZ_CHECK(config.messageWidth == *width);

  const bool widthInRange = config.messageWidth >= 50 && config.messageWidth <= 79;
  const bool knownType = type == "TG" || type == "RG" || type == "IQ" || type == "AN";
  std::string name = cleaned(lines[5]);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const bool knownName = name.empty() || name == "REAL" || name == "ALIAS";
  // The cases fix the order of the verdicts: range, then type, then name. A width of 40 with an
  // unknown type must be reported as out of range, because the type verdict requires a width from
  // 50 to 79.
  switch (result.problem) {
    case bbsfile::ConfigProblem::kNone:
      FUZZ_CHECK(widthInRange && knownType && knownName);
      // An empty name and "REAL" must both give a choice other than kAlias.
      FUZZ_CHECK((config.nameChoice == bbsfile::NameChoice::kAlias) == (name == "ALIAS"));
      break;
    // Already settled by the check on the width above.
    case bbsfile::ConfigProblem::kWidthNotNumeric: break;
    case bbsfile::ConfigProblem::kWidthOutOfRange: FUZZ_CHECK(!widthInRange); break;
    case bbsfile::ConfigProblem::kBadBbsType: FUZZ_CHECK(widthInRange && !knownType); break;
    case bbsfile::ConfigProblem::kBadNameChoice: FUZZ_CHECK(widthInRange && knownType && !knownName); break;
  }
  FUZZ_CHECK(result.problem == bbsfile::ConfigProblem::kNone || !bbsfile::problemText(result.problem).empty());
  return 0;
}
