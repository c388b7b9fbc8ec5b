#include "bbsfile/config.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/ascii.h"
#include "platform/text_file.h"

namespace bbsfile {

namespace {

constexpr char kComment = ';';
constexpr char kBlank = ' ';
constexpr std::int32_t kMinWidth = 50;
constexpr std::int32_t kMaxWidth = 79;
constexpr std::size_t kConfigLines = 6;
constexpr std::size_t kBbsTypeLength = 2;  // only the first two characters count

struct ProblemText {
  ConfigProblem problem;
  std::string_view text;
};

constexpr std::array<ProblemText, 4> kProblemTexts = {{
    {ConfigProblem::kWidthNotNumeric,
     "|12you did not enter a numeric auto-msg string length in the config file|07"},
    {ConfigProblem::kWidthOutOfRange, "|12the auto-msg string length has to be between 50 and 79|07"},
    {ConfigProblem::kBadBbsType,
     "|12You didn't enter the corrent bbs type.  Choices are TG, RG, IQ, and AN.|07"},
    {ConfigProblem::kBadNameChoice,
     "|12You didn't enter a correct name choice on line 6.  Choices are ALIAS and REAL.|07"},
}};

constexpr std::array<std::string_view, 4> kBbsTypes = {"TG", "RG", "IQ", "AN"};

struct NameChoiceWord {
  std::string_view word;  // upper case
  NameChoice choice;
};
// A typo must never publish real names, so nothing else is taken.
constexpr std::array<NameChoiceWord, 3> kNameChoices = {{
    {"", NameChoice::kReal},
    {"REAL", NameChoice::kReal},
    {"ALIAS", NameChoice::kAlias},
}};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isDecimal(char c) { return c >= '0' && c <= '9'; }

bool knownBbsType(std::string_view type) {
  for (std::string_view known : kBbsTypes)
    if (type == known) return true;
  return false;
}

}  // namespace

Str255 cleanLine(std::string_view line) {
  const std::size_t comment = line.find(kComment);
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  while (!line.empty() && line.back() == kBlank) line.remove_suffix(1);
  return Str255(line);
}

std::optional<std::int32_t> parseWidth(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && text[p] == kBlank) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  if (p >= text.size()) return std::nullopt;

  if (text[p] == '$') {
    ++p;
    if (p >= text.size()) return std::nullopt;
    std::uint64_t value = 0;  // the 32-bit pattern, with room to see it overflow
    for (; p < text.size(); ++p) {
      const int digit = hexDigit(text[p]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(digit);
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    std::uint32_t pattern = static_cast<std::uint32_t>(value);
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
  }

  if (!isDecimal(text[p])) return std::nullopt;
  // The magnitude may reach 2^31 only for a negative number.
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t value = 0;
  for (; p < text.size(); ++p) {
    if (!isDecimal(text[p])) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[p] - '0');
    if (value > limit) return std::nullopt;
  }
  const auto magnitude = static_cast<std::int64_t>(value);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

ConfigResult readConfig(const std::string& path) {
  ConfigResult result;
  platform::TextReader reader;
  if (auto error = reader.open(path)) {
    result.fileError = std::move(error);
    return result;
  }
  std::array<Str255, kConfigLines> lines;
  for (Str255& line : lines) line = reader.readLine();
  if (reader.error()) {
    result.fileError = reader.error();
    return result;  // the reader closes itself
  }
  if (auto error = reader.close()) {
    result.fileError = std::move(error);
    return result;
  }

  for (Str255& line : lines) line = cleanLine(line);
  Config& config = result.config;
  config.displayPath = lines[0];
  config.displayHeader = lines[1];
  config.displayFooter = lines[2];
  config.bbsType = lines[4].view().substr(0, kBbsTypeLength);
  for (std::size_t i = 0; i < config.bbsType.size(); ++i)
    config.bbsType[i] = platform::asciiUpper(config.bbsType[i]);

  const std::optional<std::int32_t> width = parseWidth(lines[3]);
  if (!width) {
    result.problem = ConfigProblem::kWidthNotNumeric;
    return result;
  }
  config.messageWidth = *width;
  if (*width < kMinWidth || *width > kMaxWidth) {
    result.problem = ConfigProblem::kWidthOutOfRange;
    return result;
  }
  if (!knownBbsType(config.bbsType)) {
    result.problem = ConfigProblem::kBadBbsType;
    return result;
  }
  for (const NameChoiceWord& entry : kNameChoices) {
    if (platform::equalsIgnoringCase(lines[5], entry.word)) {
      config.nameChoice = entry.choice;
      return result;
    }
  }
  result.problem = ConfigProblem::kBadNameChoice;
  return result;
}

std::string_view problemText(ConfigProblem problem) {
  for (const ProblemText& entry : kProblemTexts)
    if (entry.problem == problem) return entry.text;
  return {};
}

}  // namespace bbsfile
